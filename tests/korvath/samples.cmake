# Each bundled sample observation through the built korvath, headless, in a folder
# of its own: the run must end with status 0 and leave its signed-or-unsigned SMDF.
foreach(stem voran01 voran02 telk301 telk201 brisa01 quill01)
  add_test(NAME korvath_sample_${stem}
           COMMAND ${CMAKE_COMMAND} -E env OPTICDEF=${VQ_DATA_DIR} CUTDEF=${VQ_DATA_DIR}
                   VQPATH=${VQ_DATA_DIR} VQ_FTPBASE= --unset=DISPLAY
                   sh ${CMAKE_CURRENT_SOURCE_DIR}/korvath/sample.sh $<TARGET_FILE:korvath> ${stem}
                   ${CMAKE_CURRENT_BINARY_DIR}/sample_${stem})
endforeach()
