// The XML-RPC star server: one bounded, synchronous call of GetStars or PullStars
// through xmlrpc-c's client with its curl transport, and the decoding of replies.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <xmlrpc-c/base.h>

#include "sky/catstar.h"

enum starmethod { GETSTARS = 0, PULLSTARS = 1 };

constexpr int STARPORT = 55355;                  // port when CATPORT gives none
constexpr long STAR_REPLY_MAX = 335544320;       // bytes of XML a reply may have

// The server's address "http://<host>:<port>/RPC2": host CATSERVER, else the
// VQ_STARSERVER setting; port CATPORT, else (or when it is no port number) 55355.
// Empty when no host is set or the host is not a plain host name or address.
std::string starserver_url(std::string* host = nullptr);
// CATMETHOD when it is "GetStars" or "PullStars", else GetStars.
starmethod starserver_method();

// Decodes the result of a call: an array of "id ra dec mag class" strings
// (GetStars; fewer than four values skip the element) or of structs with "id"
// (int, i8 or double), "alpha", "delta", "mag" (double) and "spc" (string)
// (PullStars; further members ignored). A result of another shape, a missing
// member or one of another type leaves a fault in env. Stars go to out; the
// result is the array's size (0 after a fault).
int decode_stars(xmlrpc_env* env, xmlrpc_value* result, starmethod method,
                 std::vector<CATstar>& out);
// The result of the XML text of a whole method response (the caller releases it);
// null with a fault in env for a fault response or a reply that does not parse.
xmlrpc_value* parse_reply(xmlrpc_env* env, const char* xml, std::size_t len);
// parse_reply and decode_stars in one.
int decode_reply(xmlrpc_env* env, const char* xml, std::size_t len, starmethod method,
                 std::vector<CATstar>& out);

// Asks the server for the stars of catalogue cat within r2 arcsec of (a0 hours,
// d0 degrees), in the catalogue's equinox. Bounded by Stars.rpc_connect_ms to
// connect and Stars.rpc_total_ms in all; any failure, expiry included, is a fault
// in env. The stars go to out.
void server_fetch(xmlrpc_env* env, double a0, double d0, double r2, int cat,
                  std::vector<CATstar>& out);

// Reports a fault in env on the error stream and keeps its report in Stars.fault,
// clears Skyrun.skywin_active and turns to the local catalogues (USEXMLRPC 1); 1
// when there was a fault.
int die_if_fault_occurred(xmlrpc_env* env);
