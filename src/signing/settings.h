// Settings of the installation. Each has a default fixed when the suite is built
// (the CMake cache variable of the same name) and is overridden by the environment
// variable of that name, even when it is set to an empty text.
#pragma once

enum vqsetting {
    VQ_FTPBASE,      // base address of the maker's FTP folder; "" means no downloads
    VQ_FTPPASS,      // password of the anonymous login
    VQ_DOWNLOADPAGE, // address shown to users of out-of-date data files
    VQ_ALLOWLIST,    // names, separated by blanks or commas, the release list may set
    VQ_SIGNKEY,      // path of the RSA private key (PEM) that signs; "" signs nothing
    VQ_VERIFYKEY,    // path of an RSA public key (PEM) used when none can be downloaded
    VQ_STARSERVER,   // host of the site's star server; "" means none
    VQ_VIEWER,       // image viewer of the sky window, when MYDISPLAY names none
    VQ_SURVEYURL,    // address of the sky-survey archive the viewer is shown
    VQ_NSETTINGS
};

// The value in force: read from the environment on first use, so that settings a
// release list puts into the environment later never redirect the program itself.
const char* vq_setting(vqsetting s);
// Reads the environment again (for tests and for programs that prepare their
// environment themselves before first use).
void vq_settings_load();
