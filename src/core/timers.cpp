/*
 * Keeps processor and wall-clock totals for timers made one at a time by T_new or held in the
 * numbered table T_TX, and turns them into report text. T_beg reads both clocks through the
 * replaceable pointers and T_end adds the differences, so each completed interval adds to et, ct
 * and n, while mismatched calls only raise er. T_rep builds its text in a report whose put breaks
 * lines at 60 or 80 columns, and frees an automatic timer. The TX_ functions map numbers 1..N_TX
 * to table slots through tx.
 */
#include "core/timers.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/strutil.h"

double (*T_wallclock)() = ATime;
clock_t (*T_cpuclock)() = std::clock;

T_timer* T_TX = nullptr;
int N_TX = 0;

namespace {

// The report text, broken before a piece that would pass the line limit.
struct report {
    std::string text;
    std::size_t col = 0;
    std::size_t limit;

    void brk()
    {
        text += '\n';
        col = 0;
    }
    void put(const std::string& s, bool check)
    {
        if (check && col > 0 && col + s.size() > limit)
            brk();
        text += s;
        col += s.size();
    }
};

T_timer* tx(int n)
{
    return T_TX && n >= 1 && n <= N_TX ? &T_TX[n - 1] : nullptr;
}

}  // namespace

// Wall-clock time, seconds since 1970 with microseconds.
double ATime()
{
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + tv.tv_usec * 1e-6;
}

T_timer* T_new(const char* title, int flag)
{
    T_timer* b = static_cast<T_timer*>(std::calloc(1, sizeof(T_timer)));
    if (!b)
        return nullptr;
    b->title = title ? strdup(title) : nullptr;
    b->flag = flag;
    if (flag & T_AUTO)
        T_beg(b);
    return b;
}

void T_beg(T_timer* b)
{
    if (!b)
        return;
    // A second start counts as a misuse. An automatic or restarting timer first closes the running
    // interval into its totals; any other timer loses that interval and starts afresh. Either way
    // state never rises above 1 here.
    if (b->state > 0) {
        ++b->er;
        if (b->flag & (T_AUTO | T_RESTART))
            T_end(b);
        else
            --b->state;  // the open interval is dropped
    }
    b->abst = T_wallclock();
    b->start = T_cpuclock();
    ++b->state;
}

void T_end(T_timer* b)
{
    if (!b)
        return;
    if (b->state <= 0) {
        ++b->er;
        return;
    }
    // Ticks become seconds through CLOCKS_PER_SEC: for example, 250000 ticks at 1000000 per second
    // add 0.25.
    b->et += static_cast<double>(T_cpuclock() - b->start) / CLOCKS_PER_SEC;
    b->ct += T_wallclock() - b->abst;
    ++b->n;
    --b->state;
}

void T_clr(T_timer* b)
{
    if (!b)
        return;
    // Every count and flag is zeroed, but the owned title is kept, so it is neither leaked nor
    // freed.
    char* title = b->title;
    *b = T_timer{};
    b->title = title;
}

T_timer* T_kil(T_timer* b)
{
    if (b)
        std::free(b->title);
    std::free(b);
    return nullptr;
}

char* T_rep(T_timer** b, int r)
{
    if (!b || !*b)
        return nullptr;
    T_timer* t = *b;
    // An automatic timer still running is closed before reporting. After the report it is freed
    // and *b is set to null, so the caller must drop its old pointer. With no completed interval
    // the result is null, and the timer is still freed.
    if ((t->flag & T_AUTO) && t->state > 0)
        T_end(t);
    report rp;
    rp.limit = (r & TR_WIDE) ? 80 : 60;
    if (t->n > 0) {
        if (r & TR_TITLE)
            rp.put(t->title ? t->title : " ", false);
        // The title goes on a line of its own when asked, or when it already passes the limit.
        if ((r & TR_BREAK) || rp.col > rp.limit)
            rp.brk();
        const struct {
            int bit;
            const char* label;
            double sec;
        } clocks[] = {{TR_WALL, "ET", t->ct}, {TR_CPU, "CPU", t->et}};
        for (const auto& c : clocks) {
            if (!(r & c.bit))
                continue;
            // With TR_WALL and TR_COUNT, n = 4 and ct = 2.0, this gives " ET =  2.000 (4 @ 500.000
            // ms)". Each piece breaks the line before it only if it would pass the limit.
            rp.put(strfmt(" %s = %6.3f", c.label, c.sec), true);
            if ((r & TR_COUNT) && t->n >= 2)
                rp.put(strfmt(" (%d @ %6.3f ms)", t->n, 1000.0 * c.sec / t->n), true);
        }
        // A single interval shows its count once, after the clock fields, never broken onto a new
        // line.
        if ((r & (TR_WALL | TR_CPU)) && t->n == 1)
            rp.put(strfmt(" (%d)", t->n), false);
        if (r & TR_ERRORS)
            rp.put(strfmt(" (%d errors)", t->er), true);
        if (rp.col > 0)
            rp.brk();
    }
    if (t->flag & T_AUTO)
        *b = T_kil(t);
    return rp.text.empty() ? nullptr : strdup(rp.text.c_str());
}

// Freeing the old table first means a new call starts over and loses every count. A failed
// allocation leaves the table empty. Each slot restarts on a repeated TX_beg.
void TX_con(int n)
{
    for (int i = 0; i < N_TX; ++i)
        std::free(T_TX[i].title);
    std::free(T_TX);
    T_TX = nullptr;
    N_TX = 0;
    if (n <= 0)
        return;
    T_TX = static_cast<T_timer*>(std::calloc(static_cast<std::size_t>(n), sizeof(T_timer)));
    if (!T_TX)
        return;
    N_TX = n;
    for (int i = 0; i < n; ++i)
        T_TX[i].flag = T_RESTART;
}

void TX_beg(int n)
{
    T_beg(tx(n));
}

void TX_end(int n)
{
    T_end(tx(n));
}

void TX_clr(int n)
{
    T_clr(tx(n));
}

void TX_nam(int n, const char* title)
{
    T_timer* t = tx(n);
    // Only the first title given is kept; later names are ignored.
    if (t && !t->title && title)
        t->title = strdup(title);
}

void TX_enm(int n, const char* title)
{
    TX_end(n);
    TX_nam(n, title);
}

void TX_rep(int n)
{
    // A positive n reports that slot alone; zero or negative reports all slots. Slots with neither
    // a title nor a completed interval are skipped. Table timers never carry T_AUTO, so T_rep
    // never frees a slot.
    int lo = n > 0 ? n : 1, hi = n > 0 ? n : N_TX;
    for (int i = lo; i <= hi; ++i) {
        T_timer* t = tx(i);
        if (!t || (!t->title && t->n == 0))
            continue;
        char* s = T_rep(&t, TR_TITLE | TR_CPU | TR_COUNT | TR_ERRORS | TR_WIDE);
        std::string line = s ? s : "";
        std::free(s);
        // The report's last newline is dropped because printf adds one; a two-line report keeps
        // its inner break.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::printf(" [%2d] %s\n", i, line.c_str());
    }
    // A negative n also empties the table after reporting.
    if (n < 0)
        TX_con(0);
}
