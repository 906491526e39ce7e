( Obj: "slot" )
N00001  G90 F80.0
 G64 ( Not exact stop )
 X -2.49608  Y  4.24127
 X -4.52287  Y  7.68512
 X -6.54965  Y 11.12897
 G61  ( Exact Stop Mode )
 M16 M19 ( Autofocus On )
 G04 X 0.25  ( Pause )
 M18 ( Autofocus Hold )
 F10.0 M04 ( Laser On )
 G91 X -0.00852  Y -0.00492
 G2  X  0.20355  Y  0.11752 I  0.10178 J  0.05876
 G1  X  0.19626  Y -0.33993
 G2  X -0.20355  Y -0.11752 I -0.10178 J -0.05876
 G1  X -0.19626  Y  0.33993
 F20.0 G2  X  0.20355  Y  0.11752 I  0.10178 J  0.05876
 G1  X  0.19626  Y -0.33993
 G2  X -0.20355  Y -0.11752 I -0.10178 J -0.05876
 G1  X -0.19626  Y  0.33993
     X  0.00852  Y  0.00492
 M05 ( Laser Off )
 M17 M19 ( Autofocus Off )
