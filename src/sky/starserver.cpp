// The star server's client: xmlrpc-c with its curl transport, one synchronous call
// per fetch. Every call is bounded, so a silent server costs a fetch, not the run.
#include "sky/starserver.h"

#include <curl/curl.h>
#include <xmlrpc-c/client.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>

#include "core/strutil.h"
#include "signing/settings.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"

namespace {

// Given to xmlrpc_client_create and also joined as name/version into the curl User-Agent, which
// gives "Xmlrpc-c Interface Client/1.2".
constexpr const char* CLIENT_NAME = "Xmlrpc-c Interface Client";
constexpr const char* CLIENT_VERSION = "1.2";
// Longest host text plain_host accepts; 253 characters is the longest DNS name in text form.
constexpr std::size_t HOST_MAX = 253;
// The curl transport of xmlrpc-c looks at the clock every 3 s, so it notices an
// expired call up to that late: it is given the time left less one such tick.
constexpr long TRANSPORT_TICK_MS = 3000;

// Accepts a host only when it can go unescaped into the URL: a name or IPv4 address of letters,
// digits, '.', '-' and '_', or a bracketed IPv6 literal of hex digits, ':' and '.'. "[]" alone
// counts as a name and fails on its brackets.
bool plain_host(const std::string& h)
{
    if (h.empty() || h.size() > HOST_MAX) return false;
    bool v6 = h.front() == '[' && h.back() == ']' && h.size() > 2;
    // v6 is 0 or 1, so only a bracketed literal has its first and last characters skipped: "[::1]"
    // checks "::1".
    for (std::size_t i = v6; i < h.size() - v6; ++i) {
        // Going through unsigned char keeps isxdigit and isalnum defined for bytes above 127.
        unsigned char c = h[i];
        bool ok = v6 ? std::isxdigit(c) || c == ':' || c == '.'
                     : std::isalnum(c) || c == '.' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Leading digits count, so "8080x" gives 8080. Text with no digits, 0, values from 65536 on and
// strtol's overflow value all fall back to STARPORT.
int port_of(const char* text)
{
    if (!text || !*text) return STARPORT;
    char* end = nullptr;
    long p = std::strtol(text, &end, 10);
    return end != text && p > 0 && p < 65536 ? static_cast<int>(p) : STARPORT;
}

// A type-error fault whose format takes the star's index i.
void fault(xmlrpc_env* env, const char* fmt, int i)
{
    xmlrpc_env_set_fault_formatted(env, XMLRPC_TYPE_ERROR, fmt, i);
}

// A member of a PullStars struct; null with a fault when it is missing or of none
// of the types given.
xmlrpc_value* member(xmlrpc_env* env, xmlrpc_value* s, const char* name, int i,
                     std::initializer_list<xmlrpc_type> types)
{
    xmlrpc_value* v = nullptr;
    // A missing member leaves v null with no fault set, so its absence is turned into a fault
    // below, naming both the star and the member.
    xmlrpc_struct_find_value(env, s, name, &v);
    if (env->fault_occurred) return nullptr;
    if (!v) {
        xmlrpc_env_set_fault_formatted(env, XMLRPC_TYPE_ERROR, "Star %d has no member \"%s\"", i, name);
        return nullptr;
    }
    for (xmlrpc_type t : types)
        if (xmlrpc_value_type(v) == t) return v;
    xmlrpc_env_set_fault_formatted(env, XMLRPC_TYPE_ERROR,
                                   "Member \"%s\" of star %d is of the wrong type", name, i);
    // A found value comes with a reference that its user must drop; real_member and id_member do
    // so. A value of the wrong type drops it here, so a null return holds nothing.
    xmlrpc_DECREF(v);
    return nullptr;
}

double real_member(xmlrpc_env* env, xmlrpc_value* s, const char* name, int i)
{
    // Gives 0 when the member is missing, is not a double, or cannot be read. Callers must test
    // env, because 0 is also a valid coordinate or magnitude.
    double x = 0;
    if (xmlrpc_value* v = member(env, s, name, i, {XMLRPC_TYPE_DOUBLE})) {
        xmlrpc_read_double(env, v, &x);
        xmlrpc_DECREF(v);
    }
    return x;
}

// A star number may come as int, i8 or double (numbers beyond 2^31 fit no int).
long id_member(xmlrpc_env* env, xmlrpc_value* s, int i)
{
    xmlrpc_value* v = member(env, s, "id", i, {XMLRPC_TYPE_INT, XMLRPC_TYPE_I8, XMLRPC_TYPE_DOUBLE});
    if (!v) return 0;
    long id = 0;
    switch (xmlrpc_value_type(v)) {
    case XMLRPC_TYPE_INT: {
        int k = 0;
        xmlrpc_read_int(env, v, &k);
        id = k;
        break;
    }
    case XMLRPC_TYPE_I8: {
        xmlrpc_int64 k = 0;
        xmlrpc_read_i8(env, v, &k);
        id = static_cast<long>(k);
        break;
    }
    default: {
        double d = 0;
        xmlrpc_read_double(env, v, &d);
        // The negated test also sends NaN to the fault. Magnitudes from 9.2e18 on, just under 2^63
        // ≈ 9.223e18, are refused before the cast to long.
        if (!env->fault_occurred && !(std::fabs(d) < 9.2e18))
            fault(env, "Member \"id\" of star %d is out of range", i);
        else
            id = static_cast<long>(d);
    }
    }
    xmlrpc_DECREF(v);
    return id;
}

// One PullStars struct; false when its values are out of range (the star is left
// out), a fault in env when it does not decode.
bool pulled_star(xmlrpc_env* env, xmlrpc_value* e, int i, CATstar* s)
{
    if (xmlrpc_value_type(e) != XMLRPC_TYPE_STRUCT) {
        fault(env, "Star %d of the reply is not a struct", i);
        return false;
    }
    long id = id_member(env, e, i);
    // Each read runs only while env is clean, so the fault names the first bad member and no later
    // member is looked up.
    double a = env->fault_occurred ? 0 : real_member(env, e, "alpha", i);
    double d = env->fault_occurred ? 0 : real_member(env, e, "delta", i);
    double m = env->fault_occurred ? 0 : real_member(env, e, "mag", i);
    if (env->fault_occurred) return false;
    xmlrpc_value* v = member(env, e, "spc", i, {XMLRPC_TYPE_STRING});
    // member has already set the fault.
    if (!v) return false;
    const char* text = nullptr;
    std::size_t len = 0;
    // The string comes back newly allocated, with its length, and must be freed by the caller.
    xmlrpc_read_string_lp(env, v, &len, &text);
    xmlrpc_DECREF(v);
    if (env->fault_occurred) return false;
    // Only finite values with |delta| <= 90, |mag| < 100 and id >= 0 are kept; alpha is not
    // range-checked. Failing here returns false without a fault, so delta 91 drops that one star
    // and the fetch goes on.
    bool ok = std::isfinite(a) && std::isfinite(d) && std::isfinite(m) && std::fabs(d) <= 90 &&
              std::fabs(m) < 100 && id >= 0;
    if (ok) {
        s->id = id;
        s->mag = static_cast<float>(m);
        setpos(s, a, d);
        setspc(s, text, len);
    }
    // The text is freed on both paths, after setspc has been given it.
    std::free(const_cast<char*>(text));
    return ok;
}

// One GetStars string; false when it does not read as a star.
bool listed_star(xmlrpc_env* env, xmlrpc_value* e, int i, CATstar* s)
{
    if (xmlrpc_value_type(e) != XMLRPC_TYPE_STRING) {
        fault(env, "Star %d of the reply is not a string", i);
        return false;
    }
    const char* text = nullptr;
    std::size_t len = 0;
    xmlrpc_read_string_lp(env, e, &len, &text);
    if (env->fault_occurred) return false;
    // Copied with its length into a terminated string for scan_star. A line scan_star rejects is
    // dropped without a fault.
    std::string line(text, len);
    std::free(const_cast<char*>(text));
    return scan_star(line.c_str(), s);
}

// XML's whitespace characters: space, tab, LF and CR.
bool xmlspace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True when every <i8> element of the reply (of any name prefix) holds a plain
// 64-bit integer and nothing else, not even a blank. The parser of this xmlrpc-c release crashes on
// any other content, so such a reply must never reach it.
bool sound_i8(const char* xml, std::size_t len)
{
    const char* end = xml + len;
    // Visits each '<'. After an i8 element passes, p jumps to its closing '>' and the loop's ++p
    // steps past it.
    for (const char* p = xml; (p = static_cast<const char*>(std::memchr(p, '<', end - p))); ++p) {
        const char* n = p + 1;
        const char* name = n;
        while (n < end && (std::isalnum(static_cast<unsigned char>(*n)) || std::strchr("_.:-", *n))) ++n;
        // A closing tag such as "</i8>" yields an empty name here and is passed over.
        std::string tag(name, n);
        // Matches "i8" or any name ending in ":i8", such as "ex:i8"; "xi8" and "i80" are other
        // elements.
        if (tag != "i8" && (tag.size() < 3 || tag.compare(tag.size() - 3, 3, ":i8") != 0)) continue;
        const char* gt = static_cast<const char*>(std::memchr(n, '>', end - n));
        // Refuses an unclosed tag, a name followed by anything but a blank or '>', and a
        // self-closing form such as "<i8/>" or "<i8 />". Attributes after a blank pass.
        if (!gt || (n < end && !xmlspace(*n) && *n != '>') || gt[-1] == '/') return false;
        // Blanks around the number are refused too: the parser crashes on them.
        const char* v = gt + 1;
        // The value starts right after '>' and is an optional sign followed by 1 to 19 digits.
        // "<i8>+42</i8>" passes, while "<i8> 42</i8>" and "<i8></i8>" fail.
        const char* digits = v < end && (*v == '-' || *v == '+') ? v + 1 : v;
        const char* e = digits;
        while (e < end && std::isdigit(static_cast<unsigned char>(*e))) ++e;
        if (e == digits || e - digits > 19) return false;
        // Nineteen digits can still exceed 2^63-1 = 9223372036854775807; strtoll reports ERANGE
        // for such a value, for example 9999999999999999999.
        errno = 0;
        std::strtoll(std::string(v, e).c_str(), nullptr, 10);
        if (errno == ERANGE) return false;
        // The closing tag of the same name must follow the digits at once. Blanks are allowed only
        // between its name and its '>', so "</i8x>" fails.
        std::string close = "</" + tag;
        if (static_cast<std::size_t>(end - e) < close.size() + 1 || std::string(e, close.size()) != close)
            return false;
        e += close.size();
        while (e < end && xmlspace(*e)) ++e;
        if (e == end || *e != '>') return false;
        p = e;
    }
    return true;
}

// Connects to the server's port and lets go again, within the connect bound that
// the transport of this xmlrpc-c release cannot be given.
void reach(xmlrpc_env* env, const std::string& url)
{
    // Opens one connection and drops it again (CONNECT_ONLY), so an unreachable server fails
    // within rpc_connect_ms before any client is built.
    CURL* h = curl_easy_init();
    if (!h) {
        xmlrpc_faultf(env, "No connection handle for %s", url.c_str());
        return;
    }
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Stars.rpc_connect_ms));
    // curl's timeouts then work without signals, so no signal is raised in this process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    CURLcode rc = curl_easy_perform(h);
    curl_easy_cleanup(h);
    // The fault text carries curl's own message for the result code, such as a refused connection
    // or a timeout.
    if (rc != CURLE_OK)
        xmlrpc_env_set_fault_formatted(env, XMLRPC_NETWORK_ERROR, "Unable to connect to %s: %s",
                                       url.c_str(), curl_easy_strerror(rc));
}

}  // namespace

std::string starserver_url(std::string* host)
{
    // CATSERVER overrides the VQ_STARSERVER setting. host receives the name before it is checked,
    // so a refused name can still be shown in the fault.
    const char* env = std::getenv("CATSERVER");
    std::string h = env ? env : vq_setting(VQ_STARSERVER);
    if (host) *host = h;
    // A name plain_host refuses, "a b" for example, gives an empty URL. Otherwise the URL is http
    // to the host, at the port from CATPORT or STARPORT, with path /RPC2.
    if (!plain_host(h)) return "";
    return "http://" + h + ":" + std::to_string(port_of(std::getenv("CATPORT"))) + "/RPC2";
}

starmethod starserver_method()
{
    // Only the exact text PullStars selects PULLSTARS; when the variable is unset or holds
    // anything else, GETSTARS is used.
    const char* m = std::getenv("CATMETHOD");
    return m && std::strcmp(m, "PullStars") == 0 ? PULLSTARS : GETSTARS;
}

int decode_stars(xmlrpc_env* env, xmlrpc_value* result, starmethod method,
                 std::vector<CATstar>& out)
{
    if (!result || xmlrpc_value_type(result) != XMLRPC_TYPE_ARRAY) {
        xmlrpc_faultf(env, "The star server's reply is not an array");
        return 0;
    }
    int size = xmlrpc_array_size(env, result);
    // Stops at the first fault. Stars decoded before it stay in out, but the return is then 0.
    for (int i = 0; i < size && !env->fault_occurred; ++i) {
        xmlrpc_value* e = nullptr;
        xmlrpc_array_read_item(env, result, i, &e);
        if (env->fault_occurred) break;
        CATstar s{};
        bool ok = method == PULLSTARS ? pulled_star(env, e, i, &s) : listed_star(env, e, i, &s);
        // A star that fails its range or parse checks is left out without a fault, so the returned
        // size of the reply can exceed the number of stars added.
        if (ok) out.push_back(s);
        xmlrpc_DECREF(e);
    }
    if (sky_dlevel() > 1 && !env->fault_occurred)
        std::printf(" *= Decoded %d of %d stars: %d to FOV, %d to mlim.\n",
                    static_cast<int>(out.size()), size, 0, 0);
    return env->fault_occurred ? 0 : size;
}

xmlrpc_value* parse_reply(xmlrpc_env* env, const char* xml, std::size_t len)
{
    // The i8 check runs first, so a reply with an unusable i8 value is refused as a parse error
    // before xmlrpc_parse_response2 sees it.
    if (!sound_i8(xml, len)) {
        xmlrpc_env_set_fault(env, XMLRPC_PARSE_ERROR, "The star server's reply holds a malformed i8 value");
        return nullptr;
    }
    xmlrpc_value* result = nullptr;
    int code = 0;
    const char* text = nullptr;
    xmlrpc_parse_response2(env, xml, len, &result, &code, &text);
    if (env->fault_occurred) return nullptr;
    // A fault response comes back through code and text, not through env. It is moved into env
    // here so that callers follow one fault path, and the text is freed.
    if (text) {
        xmlrpc_env_set_fault(env, code, text);
        std::free(const_cast<char*>(text));
        return nullptr;
    }
    return result;
}

int decode_reply(xmlrpc_env* env, const char* xml, std::size_t len, starmethod method,
                 std::vector<CATstar>& out)
{
    // The result's reference is dropped here; the return is decode_stars's.
    xmlrpc_value* result = parse_reply(env, xml, len);
    if (!result) return 0;
    int size = decode_stars(env, result, method, out);
    xmlrpc_DECREF(result);
    return size;
}

// Runs its steps in order, each skipped once env holds a fault: URL, global setup, connect probe,
// client, serialised call, raw transport call, checked parse, decode. Whatever failed, each
// resource that was made is freed and the global setup is torn down.
void server_fetch(xmlrpc_env* env, double a0, double d0, double r2, int cat,
                  std::vector<CATstar>& out)
{
    using clock = std::chrono::steady_clock;
    // start marks the beginning of the rpc_total_ms budget, which also covers the connect probe.
    auto start = clock::now();
    std::string host, url = starserver_url(&host);
    starmethod method = starserver_method();
    const char* mname = method == PULLSTARS ? "PullStars" : "GetStars";
    if (url.empty()) {
        xmlrpc_env_set_fault_formatted(env, XMLRPC_INTERNAL_ERROR,
                                       "No star server: CATSERVER or VQ_STARSERVER names none (\"%s\")",
                                       host.c_str());
        return;
    }
    int dl = sky_dlevel();
    if (dl > 0) std::printf("Making XMLRPC call to server url '%s' method '%s' \n", url.c_str(), mname);
    // Caps the XML size that the library will accept in a reply at STAR_REPLY_MAX.
    xmlrpc_limit_set(XMLRPC_XML_SIZE_LIMIT_ID, STAR_REPLY_MAX);
    // Setup pairs with the teardown at the end; returning here is correct only because setup
    // itself failed.
    xmlrpc_client_setup_global_const(env);
    if (env->fault_occurred) return;
    reach(env, url);
    long used = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
    xmlrpc_client* client = nullptr;
    xmlrpc_value* result = nullptr;
    int size = 0;
    // The transport of this release names only itself unless told the client.
    std::string agent = std::string(CLIENT_NAME) + "/" + CLIENT_VERSION;
    if (!env->fault_occurred) {
        xmlrpc_curl_xportparms curl{};
        curl.user_agent = agent.c_str();
        // The timeout is what remains of rpc_total_ms after the probe, less one 3 s tick, and at
        // least 1. With 60000 total and 400 used, 60000 - 400 - 3000 = 56600.
        curl.timeout = static_cast<unsigned>(std::max(1L, Stars.rpc_total_ms - used - TRANSPORT_TICK_MS));
        xmlrpc_clientparms parms{};
        parms.transport = "curl";
        parms.transportparmsP = &curl;
        // The size up to timeout tells the library which members of curl were filled; members past
        // it count as unset.
        parms.transportparm_size = XMLRPC_CXPSIZE(timeout);
        xmlrpc_client_create(env, XMLRPC_CLIENT_NO_FLAGS, CLIENT_NAME, CLIENT_VERSION, &parms,
                             XMLRPC_CPSIZE(transportparm_size), &client);
    }
    xmlrpc_value* params = nullptr;
    xmlrpc_mem_block* call = nullptr;
    xmlrpc_mem_block* reply = nullptr;
    xmlrpc_server_info* server = nullptr;
    if (!env->fault_occurred)
        params = xmlrpc_build_value(env, "(dddi)", a0, d0, r2, static_cast<xmlrpc_int32>(cat));
    if (!env->fault_occurred) call = xmlrpc_mem_block_new(env, 0);
    if (!env->fault_occurred) xmlrpc_serialize_call2(env, call, mname, params, xmlrpc_dialect_i8);
    if (!env->fault_occurred) server = xmlrpc_server_info_new(env, url.c_str());
    // The reply comes back as text and is parsed here, so that it can be checked
    // before the library's parser sees it.
    if (!env->fault_occurred) {
        xmlrpc_client_transport_call2(env, client, server, call, &reply);
        if (env->fault_occurred) reply = nullptr;  // not set on a failed call
    }
    if (!env->fault_occurred)
        result = parse_reply(env, static_cast<const char*>(xmlrpc_mem_block_contents(reply)),
                             xmlrpc_mem_block_size(reply));
    if (!env->fault_occurred) {
        if (dl > 0 && xmlrpc_value_type(result) == XMLRPC_TYPE_ARRAY) {
            // The count goes through a separate env, so failing to size the array cannot fault the
            // fetch.
            xmlrpc_env size_env;
            xmlrpc_env_init(&size_env);
            std::printf(" Got %d stars from server: %s\n", xmlrpc_array_size(&size_env, result),
                        host.c_str());
            xmlrpc_env_clean(&size_env);
        }
        size = decode_stars(env, result, method, out);
    }
    // Each resource is freed only if its step ran. The teardown matches the setup above and also
    // runs after any fault.
    if (reply) xmlrpc_mem_block_free(reply);
    if (call) xmlrpc_mem_block_free(call);
    if (server) xmlrpc_server_info_free(server);
    if (params) xmlrpc_DECREF(params);
    if (result) xmlrpc_DECREF(result);
    if (client) xmlrpc_client_destroy(client);
    xmlrpc_client_teardown_global_const();
    // The source is announced only on success with more than two stars, as local_fetch does.
    if (!env->fault_occurred && size > 2) {
        if (Skyrun.testmode) std::printf(" Star data obtained from internet server: %s\n", host.c_str());
        else std::printf(" Star data obtained from internet server.\n");
    }
}

int die_if_fault_occurred(xmlrpc_env* env)
{
    // Gives 1 after a fault and leaves env untouched.
    if (!env->fault_occurred) return 0;
    Stars.fault = strfmt("XML-RPC Fault: %s (%d)", env->fault_string, env->fault_code);
    std::fprintf(stderr, "%s\n", Stars.fault.c_str());
    std::fprintf(stderr, "  ** Internet catalog service not available. **\n");
    Skyrun.skywin_active = 0;
    // Bit 0 set with bit 1 clear marks the source as decided and turns the server off, so the
    // fetches that follow read the local catalogues.
    Stars.USEXMLRPC = 1;
    return 1;
}
