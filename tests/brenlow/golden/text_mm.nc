( Obj: "text" )
N00001  G90 F2032.0  Z  1.270
 X-20.000  Y-55.150
 G80 P3 ( Engraving )
 G91 F2032.0
 X  0.762  Y  4.000
 F304.8 M04 ( Laser On )
 X  0.000  Y -4.000
 F2032.0 M05 ( Laser Off )
 X  2.667  Y  4.000
 F304.8 M04 ( Laser On )
 X  0.000  Y -4.000
 F2032.0 M05 ( Laser Off )
 X -2.667  Y  2.095
 F304.8 M04 ( Laser On )
 X  2.667  Y  0.000
 F2032.0 M05 ( Laser Off )
 G90 F2032.0
 X-15.810  Y-55.150
 G91 F2032.0
 X  0.762  Y  4.000
 F304.8 M04 ( Laser On )
 X  0.000  Y -4.000
 F2032.0 M05 ( Laser Off )
