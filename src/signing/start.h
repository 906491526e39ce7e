// What every program checks of its installation before its first file.
#pragma once

// Refuses a signing key (VQ_SIGNKEY) that is set but cannot be read, is not RSA,
// is protected by a passphrase or signs more than a status line holds, and a
// download folder (VQ_FTPBASE) that is not an ftp:// address; makes a write beyond
// the file-size limit fail like any other failed write. Returns 0, or -1 after
// saying on standard error why the run cannot go on.
int vq_start();
