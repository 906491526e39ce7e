( Obj: "hole" )
N00001  G90 F80.0  Z  0.0500
 X  0.49213  Y -0.28543
 G91 X -0.03642
 M04 ( Laser On )
 G91 F10.00 X -0.00984
 G2  F5.00 X0 Y0 I  0.04626 J0
 G2        X0 Y0 I  0.04626 J0
 G1  F10.00 X  0.00984
 M05 ( Laser Off )
