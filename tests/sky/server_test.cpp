#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "signing/settings.h"
#include "skytest.h"
#include "sky/cache.h"
#include "sky/catalog.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"
#include "sky/starserver.h"

namespace {

// Magnitudes 15, 11.25 and 13.5 make the sorted order id 4, 3000000123, 17. 3000000123 is beyond a
// 32-bit int, and the 12-letter class exercises the cut to 8 characters.
const std::vector<liststar> served = {
    {12.0, -30.0, 15.0, "id=17 spc=C1.3"},
    {12.01, -30.01, 11.25, "id=4 spc=ABCDEFGHIJKL"},
    {11.99, -29.99, 13.5, "id=3000000123 spc=G2"},
};

class Server : public SkyTest {
protected:
    scratchdir cache;
    // CATCACHE at /dev/null keeps fetches out of any cache unless a test points it at the scratch
    // directory. no_proxy covers the loopback host.
    envvars env{{"CATCACHE", "/dev/null"}, {"CATSERVER", "127.0.0.1"}, {"no_proxy", "127.0.0.1"}};
    void SetUp() override
    {
        SkyTest::SetUp();
        // Proxy variables from the host environment are removed so the loopback calls go direct.
        // CATMETHOD is removed so each test starts from the default method.
        for (const char* p : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "CATMETHOD"}) env.unset(p);
        // These are the values expect_fault later expects to see lowered to 1 and 0 after a
        // failure.
        Stars.USEXMLRPC = 3;
        Skyrun.skywin_active = 1;
        Cat.catalog = CAT_USNO_AO;
    }
    void serve(const starstandin& s) { env.set("CATPORT", std::to_string(s.server->port)); }
    // The field is centred at 12 h, -30 deg and measures 600 by 800. The request radius is 1.3225
    // times hypot(600, 800) = 1000, so 1322.5.
    static int getlist(printed* p = nullptr) { return ::getlist(12, -30, 600, 800, p); }
    // A list that a failed call must leave alone.
    void oldlist()
    {
        std::vector<CATstar> v(2);
        v[0].id = 101;
        v[1].id = 102;
        // take_list returns the count, 2, which goes to both the shown count and the saved count.
        Stars.map_nstars = Stars.map_savn = take_list(v);
        Stars.sava0 = 3;
        Stars.savr0 = 50;
    }
    void expect_fault(const std::string& text, const printed& p)
    {
        // rfind with start 0 matches only at the beginning, so this checks that err starts with
        // the prefix.
        EXPECT_EQ(p.err.rfind("XML-RPC Fault: ", 0), 0u) << p.err;
        EXPECT_NE(p.err.find(text), std::string::npos) << p.err;
        EXPECT_NE(p.err.find("  ** Internet catalog service not available. **\n"), std::string::npos);
        EXPECT_EQ(Stars.USEXMLRPC, 1);
        EXPECT_EQ(Skyrun.skywin_active, 0);
        EXPECT_EQ(Stars.map_nstars, 2);
        EXPECT_EQ(Stars.map_savn, 2);
        EXPECT_EQ(Stars.maplist[0].id, 101);
        EXPECT_EQ(Stars.maplist[1].id, 102);
        EXPECT_EQ(Stars.sava0, 3);
        EXPECT_EQ(Stars.savr0, 50);
    }
};

TEST_F(Server, GetStarsCallAndReply)
{
    starstandin s(served, {"--junk"});
    serve(s);
    Skyrun.testmode = 1;
    printed p;
    ASSERT_EQ(getlist(&p), 3) << p.err;
    auto calls = s.calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 5u);
    EXPECT_EQ(calls[0][0], "GetStars");
    EXPECT_EQ(calls[0][1], "/RPC2");
    EXPECT_EQ(calls[0][2].rfind("Xmlrpc-c Interface Client/1.2 ", 0), 0u) << calls[0][2];
    EXPECT_EQ(calls[0][3], "double,double,double,i4");  // XML-RPC's int
    EXPECT_EQ(calls[0][4], "12.0 -30.0 1322.5 5");  // radius 1.3225 hypot(600, 800)
    EXPECT_NE(p.out.find(" Star data obtained from internet server: 127.0.0.1\n"), std::string::npos);
    // Brightest first; the two junk elements skipped; a long class cut at 8.
    EXPECT_EQ(Stars.maplist[0].id, 4);
    EXPECT_STREQ(Stars.maplist[0].spc, "ABCDEFGH");
    EXPECT_EQ(Stars.maplist[1].id, 3000000123L);
    EXPECT_EQ(Stars.maplist[2].id, 17);
    EXPECT_STREQ(Stars.maplist[2].spc, "C1.3");
    EXPECT_EQ(Stars.USEXMLRPC, 3);
}

TEST_F(Server, PullStarsTakesStructsWithExtraMembers)
{
    for (const char* ids : {"", "--double-ids"}) {
        SCOPED_TRACE(ids);
        // Each pass fetches anew, so the list and USEXMLRPC are reset before every run.
        reset_starlist();
        Stars.USEXMLRPC = 3;
        starstandin s(served, {ids});
        serve(s);
        env.set("CATMETHOD", "PullStars");
        printed p;
        ASSERT_EQ(getlist(&p), 3) << p.err;
        EXPECT_EQ(s.calls().at(0).at(0), "PullStars");
        EXPECT_EQ(Stars.maplist[1].id, 3000000123L);  // beyond an int: sent as i8 or double
        EXPECT_STREQ(Stars.maplist[0].spc, "ABCDEFGH");
        EXPECT_DOUBLE_EQ(Stars.maplist[2].alpha, 12.0);
    }
}

TEST_F(Server, AddressAndMethodFromTheEnvironment)
{
    // A port that is not a number, or above 65535, falls back to 55355.
    env.set("CATPORT", "abc");
    EXPECT_EQ(starserver_url(), "http://127.0.0.1:55355/RPC2");
    env.set("CATPORT", "70000");
    EXPECT_EQ(starserver_url(), "http://127.0.0.1:55355/RPC2");
    env.set("CATPORT", "8080");
    EXPECT_EQ(starserver_url(), "http://127.0.0.1:8080/RPC2");
    // A host holding characters such as '/' or '?' gives no URL at all.
    env.set("CATSERVER", "evil.example/x?y=");
    EXPECT_EQ(starserver_url(), "");
    env.unset("CATSERVER");
    // With CATSERVER unset, the host comes from the settings loaded from VQ_STARSERVER. The port
    // is still the 8080 set above.
    env.set("VQ_STARSERVER", "stars.corvalen.example");
    vq_settings_load();
    EXPECT_EQ(starserver_url(), "http://stars.corvalen.example:8080/RPC2");
    env.set("VQ_STARSERVER", "");
    vq_settings_load();
    EXPECT_EQ(starserver_url(), "");
    // Method names are matched exactly: a wrong-case or empty name gives GetStars.
    for (const char* m : {"Foo", "getstars", ""}) {
        env.set("CATMETHOD", m);
        EXPECT_EQ(starserver_method(), GETSTARS) << m;
    }
    env.set("CATMETHOD", "PullStars");
    EXPECT_EQ(starserver_method(), PULLSTARS);
}

TEST_F(Server, UnknownMethodFallsBackToGetStars)
{
    starstandin s(served);
    serve(s);
    env.set("CATMETHOD", "Foo");
    Stars.USEXMLRPC = 3;
    dodebug = 0;
    Skyrun.obs = nullptr;
    printed p;
    {
        // Debug output is on only around the call, so the 'Making XMLRPC call' line lands in
        // p.out.
        int was = dodebug;
        dodebug = 1;
        ASSERT_EQ(getlist(&p), 3);
        dodebug = was;
    }
    EXPECT_NE(p.out.find("Making XMLRPC call to server url 'http://127.0.0.1:" +
                         std::to_string(s.server->port) + "/RPC2' method 'GetStars' \n"),
              std::string::npos)
        << p.out;
    EXPECT_EQ(s.calls().at(0).at(0), "GetStars");
}

TEST_F(Server, FaultLeavesTheListAlone)
{
    starstandin s(served, {"--fail", "fault"});
    serve(s);
    oldlist();
    printed p;
    EXPECT_EQ(getlist(&p), 0);
    expect_fault("stand-in refuses (42)\n", p);
}

TEST_F(Server, WrongMemberTypesAreFaults)
{
    for (const char* method : {"GetStars", "PullStars"}) {
        SCOPED_TRACE(method);
        Stars.USEXMLRPC = 3;
        Skyrun.skywin_active = 1;
        starstandin s(served, {"--fail", "type"});
        serve(s);
        env.set("CATMETHOD", method);
        oldlist();
        printed p;
        EXPECT_EQ(getlist(&p), 0);
        expect_fault(std::string(method) == "GetStars" ? "Star 0 of the reply is not a string"
                                                       : "Member \"mag\" of star 0 is of the wrong type",
                     p);
    }
}

// The parser of the xmlrpc-c release crashes on a malformed <i8>: such a reply is
// refused before it gets there.
TEST_F(Server, MalformedI8IsAFaultNotACrash)
{
    starstandin s(served, {"--fail", "i8"});
    serve(s);
    env.set("CATMETHOD", "PullStars");
    oldlist();
    printed p;
    EXPECT_EQ(getlist(&p), 0);
    expect_fault("The star server's reply holds a malformed i8 value", p);
}

TEST_F(Server, ClosedPortIsAFault)
{
    env.set("CATPORT", std::to_string(closedport()));
    oldlist();
    printed p;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(getlist(&p), 0);
    // A refused connection must fail promptly, not wait out a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    expect_fault("Unable to connect to http://127.0.0.1:", p);
}

TEST_F(Server, SilentServerExpiresWithinTheBound)
{
    starstandin s(served, {"--fail", "silent"});
    serve(s);
    oldlist();
    // A total budget of 4000 ms bounds the wait on a server that never answers. The test checks
    // the call ended between 0.9 and 4.5 seconds.
    Stars.rpc_total_ms = 4000;
    printed p;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(getlist(&p), 0);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LE(took, std::chrono::milliseconds(4500));
    // An empty text checks only the prefix and the untouched state; the timeout wording is checked
    // next.
    expect_fault("", p);
    EXPECT_NE(p.err.find("timed out"), std::string::npos) << p.err;
}

TEST_F(Server, FetchIsCachedAndTheCacheSparesTheServer)
{
    starstandin s(served);
    serve(s);
    env.set("CATCACHE", cache.path());
    printed p;
    ASSERT_EQ(getlist(&p), 3);
    EXPECT_NE(p.out.find(" Saved 3 stars to " + cache.path() + "/ERLU_cat0.dat.\n"), std::string::npos);
    Stars.map_savn = 0;
    ASSERT_EQ(getlist(&p), 3);
    EXPECT_EQ(p.out, " Star data obtained from local cache.\n");
    EXPECT_EQ(s.calls().size(), 1u);
    EXPECT_EQ(Stars.maplist[0].id, 4);
    // The cache index keeps the fetch radius, 1322.5 arcsec.
    EXPECT_NEAR(Cache.ndx[0].frad, 1322.5, 1e-3);
}

// The reply parser on XML text, without a network.
std::string response(const std::string& value)
{
    return "<?xml version=\"1.0\"?><methodResponse><params><param><value>" + value +
           "</value></param></params></methodResponse>";
}

std::string member(const char* name, const std::string& value)
{
    return std::string("<member><name>") + name + "</name><value>" + value + "</value></member>";
}

struct decoded {
    bool fault;
    std::string text;
    std::vector<CATstar> stars;
};

decoded decode(const std::string& xml, starmethod m)
{
    xmlrpc_env env;
    xmlrpc_env_init(&env);
    decoded d;
    decode_reply(&env, xml.data(), xml.size(), m, d.stars);
    d.fault = env.fault_occurred;
    // The fault string is copied before xmlrpc_env_clean, and only when a fault occurred.
    d.text = env.fault_occurred ? env.fault_string : "";
    xmlrpc_env_clean(&env);
    return d;
}

TEST(ServerReply, TextReplies)
{
    // In text replies, '7 1.5' has too few fields and is dropped. '8 1 2 3' has no class and keeps
    // an empty spc, so two stars remain.
    decoded d = decode(response("<array><data><value><string>9 1.5 2.5 10.25 ABCDEFGHIJKL</string></value>"
                                "<value>7 1.5</value><value>8 1 2 3</value></data></array>"),
                       GETSTARS);
    ASSERT_FALSE(d.fault) << d.text;
    ASSERT_EQ(d.stars.size(), 2u);
    EXPECT_STREQ(d.stars[0].spc, "ABCDEFGH");
    EXPECT_EQ(d.stars[1].id, 8);
    EXPECT_STREQ(d.stars[1].spc, "");
    std::string star = member("alpha", "<double>1.5</double>") + member("delta", "<double>-2</double>") +
                       member("mag", "<double>9.5</double>") + member("spc", "<string>K</string>") +
                       member("extra", "<int>1</int>");
    // An id of 2^32 + 1 in an i8 survives, and the unknown member 'extra' is ignored.
    d = decode(response("<array><data><value><struct>" + member("id", "<i8>4294967297</i8>") + star +
                        "</struct></value></data></array>"),
               PULLSTARS);
    ASSERT_FALSE(d.fault) << d.text;
    EXPECT_EQ(d.stars.at(0).id, 4294967297L);
    // A struct without id is a fault naming the star's index.
    d = decode(response("<array><data><value><struct>" + star + "</struct></value></data></array>"), PULLSTARS);
    EXPECT_TRUE(d.fault);
    EXPECT_EQ(d.text, "Star 0 has no member \"id\"");
    d = decode(response("<string>not a list</string>"), GETSTARS);
    EXPECT_TRUE(d.fault);
    // A standard fault struct yields its faultString as the fault text.
    d = decode("<?xml version=\"1.0\"?><methodResponse><fault><value><struct>" +
                   member("faultCode", "<int>7</int>") + member("faultString", "<string>no</string>") +
                   "</struct></value></fault></methodResponse>",
               GETSTARS);
    EXPECT_TRUE(d.fault);
    EXPECT_EQ(d.text, "no");
    d = decode("<methodResponse", GETSTARS);
    EXPECT_TRUE(d.fault);
    // Each of these i8 forms gets the same malformed-i8 fault: trailing or leading space,
    // overflow, a namespace prefix, a comment, an entity or an empty element.
    for (const char* i8 : {"<i8>3x</i8>", "<i8>-</i8>", "<i8>99999999999999999999</i8>", "<ex:i8>x</ex:i8>",
                           "<i8 >1<!-- -->x</i8>", "<i8>&#120;</i8>", "<i8/>", "<i8>3000000123 </i8>",
                           "<i8> 12</i8>"}) {
        d = decode(response(i8), GETSTARS);
        EXPECT_TRUE(d.fault) << i8;
        EXPECT_EQ(d.text, "The star server's reply holds a malformed i8 value") << i8;
    }
    // A well-formed i8, even with a space before '>', passes that check and fails only as a
    // non-string star.
    d = decode(response("<array><data><value><i8>-12</i8 ></value></data></array>"), GETSTARS);
    EXPECT_EQ(d.text, "Star 0 of the reply is not a string");
}

}  // namespace
