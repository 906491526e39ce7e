( Obj: "area" )
N00001  G90 F2032.0  Z  1.270
 X-24.725  Y 25.275
 G90 F254.0 M04 ( Laser On )
 X-24.975  Y 25.025
 X -0.100  Y 25.025
 M05 ( Laser Off )
 X  0.100  Y 25.025
 M04 ( Laser On )
 X 24.975  Y 25.025
 X 24.975  Y 39.900
 M05 ( Laser Off )
 X 24.975  Y 40.000
 X 24.975  Y 40.100
 M04 ( Laser On )
 X 24.975  Y 54.975
 X  0.100  Y 54.975
 M05 ( Laser Off )
 X -0.100  Y 54.975
 M04 ( Laser On )
 X-24.975  Y 54.975
 X-24.975  Y 40.100
 M05 ( Laser Off )
 X-24.975  Y 40.000
 X-24.975  Y 39.900
 M04 ( Laser On )
 X-24.975  Y 25.025
 X-24.725  Y 25.275
 M05 ( Laser Off )
