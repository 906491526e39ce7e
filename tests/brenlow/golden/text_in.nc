( Obj: "text" )
N00001  G90 F80.0  Z  0.0500
 X -0.78740  Y -2.17126
 G80 P3 ( Engraving )
 G91 F80.0
 X  0.03000  Y  0.15748
 F12.0 M04 ( Laser On )
 X  0.00000  Y -0.15748
 F80.0 M05 ( Laser Off )
 X  0.10499  Y  0.15748
 F12.0 M04 ( Laser On )
 X  0.00000  Y -0.15748
 F80.0 M05 ( Laser Off )
 X -0.10499  Y  0.08249
 F12.0 M04 ( Laser On )
 X  0.10499  Y  0.00000
 F80.0 M05 ( Laser Off )
 G90 F80.0
 X -0.62242  Y -2.17126
 G91 F80.0
 X  0.03000  Y  0.15748
 F12.0 M04 ( Laser On )
 X  0.00000  Y -0.15748
 F80.0 M05 ( Laser Off )
