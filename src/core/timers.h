// Timers of processor and wall-clock time for named steps, with a one- or two-line
// report, and the program-wide table of numbered timers (numbered from 1).
#pragma once

#include <ctime>

struct T_timer {
    char* title;    // owned
    double et;      // processor time, seconds
    double ct;      // wall-clock time, seconds
    double abst;    // wall-clock time at the last start
    clock_t start;  // processor clock at the last start
    int n;          // completed intervals
    int state;      // open starts
    int flag;       // T_AUTO, T_RESTART
    int er;         // misuses: a start while running, an end while stopped
};

// Timer flags: an automatic timer starts when made, is ended before its report and
// is freed by it; a restarting one ends its running interval on a second start.
constexpr int T_AUTO = 1;
constexpr int T_RESTART = 2;

// Report flags of T_rep.
constexpr int TR_TITLE = 0x1;
constexpr int TR_BREAK = 0x2;
constexpr int TR_WALL = 0x4;
constexpr int TR_CPU = 0x8;
constexpr int TR_COUNT = 0x10;
constexpr int TR_ERRORS = 0x20;
constexpr int TR_WIDE = 0x40;

// The clocks the timers read; tests put fixed clocks here.
extern double (*T_wallclock)();
extern clock_t (*T_cpuclock)();

double ATime();
T_timer* T_new(const char* title, int flag);
void T_beg(T_timer* b);
void T_end(T_timer* b);
void T_clr(T_timer* b);
T_timer* T_kil(T_timer* b);
char* T_rep(T_timer** b, int r);

// The numbered table; empty until TX_con is given a positive size. Calls with a
// number outside 1..N_TX do nothing.
extern T_timer* T_TX;
extern int N_TX;
void TX_con(int n);
void TX_beg(int n);
void TX_end(int n);
void TX_clr(int n);
void TX_nam(int n, const char* title);
void TX_enm(int n, const char* title);
void TX_rep(int n);
