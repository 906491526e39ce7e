/*
 * Formats a reader's rejection from its srcpos; where is report_at on standard output with a fixed
 * indent.
 */
#include "core/srcpos.h"

void report_at(FILE* out, const char* lead, const srcpos& at, const std::string& why)
{
    std::fprintf(out, "%s%s line %d%s%s.\n", lead, at.file.c_str(), at.line, why.empty() ? "" : ": ",
                 why.c_str());
}

void where(const srcpos& at, const std::string& why) { report_at(stdout, "   -- ", at, why); }
