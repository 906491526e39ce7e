/*
 * Keeps one value per setting in a table indexed by vqsetting, filled from the environment or the
 * built-in default on first lookup or by vq_settings_load; later changes to the environment are
 * not seen until that runs again.
 */
#include "signing/settings.h"

#include <cstdlib>
#include <string>

namespace {

struct setting {
    const char* name;
    const char* builtin;
    std::string value;
};

// The rows follow the order of vqsetting, since vq_setting indexes this table by that value.
setting table[VQ_NSETTINGS] = {
    {"VQ_FTPBASE", VQ_DEF_FTPBASE, {}},
    {"VQ_FTPPASS", VQ_DEF_FTPPASS, {}},
    {"VQ_DOWNLOADPAGE", VQ_DEF_DOWNLOADPAGE, {}},
    {"VQ_ALLOWLIST", VQ_DEF_ALLOWLIST, {}},
    {"VQ_SIGNKEY", VQ_DEF_SIGNKEY, {}},
    {"VQ_VERIFYKEY", VQ_DEF_VERIFYKEY, {}},
    {"VQ_STARSERVER", VQ_DEF_STARSERVER, {}},
    {"VQ_VIEWER", VQ_DEF_VIEWER, {}},
    {"VQ_SURVEYURL", VQ_DEF_SURVEYURL, {}},
};

bool loaded = false;

}  // namespace

void vq_settings_load()
{
    for (setting& s : table) {
        const char* env = std::getenv(s.name);
        s.value = env ? env : s.builtin;
    }
    loaded = true;
}

const char* vq_setting(vqsetting s)
{
    if (!loaded)
        vq_settings_load();
    return s >= 0 && s < VQ_NSETTINGS ? table[s].value.c_str() : "";
}
