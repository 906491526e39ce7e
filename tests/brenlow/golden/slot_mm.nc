( Obj: "slot" )
N00001  G90 F2032.0
 G64 ( Not exact stop )
 X-63.400  Y107.728
 X-114.881  Y195.202
 X-166.361  Y282.676
 G61  ( Exact Stop Mode )
 M16 M19 ( Autofocus On )
 G04 X 0.25  ( Pause )
 M18 ( Autofocus Hold )
 F254.0 M04 ( Laser On )
 G91 X -0.217  Y -0.125
 G2  X  5.170  Y  2.985 I  2.585 J  1.492
 G1  X  4.985  Y -8.634
 G2  X -5.170  Y -2.985 I -2.585 J -1.492
 G1  X -4.985  Y  8.634
 F508.0 G2  X  5.170  Y  2.985 I  2.585 J  1.492
 G1  X  4.985  Y -8.634
 G2  X -5.170  Y -2.985 I -2.585 J -1.492
 G1  X -4.985  Y  8.634
     X  0.217  Y  0.125
 M05 ( Laser Off )
 M17 M19 ( Autofocus Off )
