// Framed console messages of the refresh mode and the debug stop.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files.h"
#include "plenor.h"

namespace {

constexpr int PAUSE_LEVEL = 3;   // dodebug above this stops at every dpause
constexpr int PAUSE_ANSWER = 30;

int length(const char* s) { return s ? static_cast<int>(strlen(s)) : 0; }

}  // namespace

void ErrorHeader(int n)
{
    fputs("   **", stderr);
    for (int i = 0; i < n; ++i) fputs(" *", stderr);
    fputs(" **\n", stderr);
}

void MessageDisplay(const char* text, int n)
{
    int len = length(text);
    if (len == 0) return;
    int x = std::max(0, 2 * n + 1 - len);
    int lead = (x + 1) / 2, trail = std::max(0, x - 1 - lead);
    fprintf(stderr, "   **%*s%s%*s **\n", lead, "", text, trail, "");
}

void ErrorDisplay(const char* title, const char* message)
{
    int l = std::max(length(title), length(message));
    if (l == 0) return;
    int n = l / 2 + 1;
    // A frame points to the lines above it, which standard output may still hold.
    fflush(stdout);
    fputc('\n', stderr);
    ErrorHeader(n);
    MessageDisplay(title, n);
    MessageDisplay(message, n);
    ErrorHeader(n);
    fputc('\n', stderr);
}

void dpause(const char* text)
{
    if (dodebug <= PAUSE_LEVEL) return;
    fprintf(stderr, " --%s-- continue? ", text ? text : "");
    char buf[PAUSE_ANSWER];
    askin(stdin, buf, sizeof buf, "");
    if (buf[0] == 'n' || buf[0] == 'N') exit(0);
}
