// The image viewer that shows a sky-survey image of a star: started without a
// shell, with the survey's address as its one argument, left running, and reaped
// once it has ended.
#pragma once

#include <string>

// The viewer program: MYDISPLAY when set and not empty, else the VQ_VIEWER setting
// ("firefox" unless configured). It is one program name or path; blanks and ';'
// are part of the name, never an option or a second command.
std::string viewer_program();
// The survey's address for a star at ra2000 hours, dec2000 degrees (equinox
// 2000): VQ_SURVEYURL, "/cgi-bin/dss_search?" and the query
// "v=3&r=%.5f&d=%.5f&e=J2000&h=1.5&w=1.5&f=gif" (r in degrees).
std::string survey_address(double ra2000, double dec2000);
// Starts program with the one argument arg, searched along PATH; 0 when it runs,
// else -1 with the reason on the error stream. The child only executes it (exit
// status 127 when that fails). Its pid is kept for view_reap.
int view_start(const std::string& program, const std::string& arg);
// Collects the viewers of view_start that have ended, without waiting and without
// touching any other child of the program; the number still running.
int view_reap();
