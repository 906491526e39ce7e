( Obj: "hole" )
N00001  G90 F2032.0  Z  1.270
 X 12.500  Y -7.250
 G91 X -0.925
 M04 ( Laser On )
 G91 F254.00 X -0.250
 G2  F127.00 X0 Y0 I  1.175 J0
 G2        X0 Y0 I  1.175 J0
 G1  F254.00 X  0.250
 M05 ( Laser Off )
