// The plates of the mask types and the openings cut on them, in the SMDF's
// millimetres.
#include "brenlow/plate.h"

#include "optics/classify.h"

bool onplate(const objq* q, int Minst, double flange, double beam, double slide)
{
    const plate voran = {flange, 0, 0, 0, 0, 0, {}};
    // The cutter knows the one position a subfield takes on the piece.
    plate piece = QUILL_PIECE;
    piece.stack = 1;
    const plate* g = Minst == M_voran   ? &voran
                     : Minst == M_telk2 || Minst == M_telk3 ? &TELK_PLATE
                     : Minst == M_quill ? &piece
                     : Minst == M_brisa ? &BRISA_PLATE
                                        : nullptr;
    if (!g)
        return true;
    return cut_on_plate(q, *g, beam, slide);
}
