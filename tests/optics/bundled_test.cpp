// The bundled optical definition file: it loads cleanly, holds every element the
// programs look up, satisfies the couplings the code relies on, and every
// instrument maps the mask to the detector and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/constants.h"
#include "core/getdata.h"
#include "kvtest.h"
#include "optest.h"
#include "optics/classify.h"
#include "optics/opticdef.h"
#include "optics/poly.h"
#include "optics/transform.h"
#include "scratchdir.h"

namespace {

const std::string DATAFILE = std::string(VQ_DATA_DIR) + "/opticdef.dat";

class Bundled : public testing::Test {
protected:
    static element* gs;
    static void SetUpTestSuite()
    {
        mdebug = 0;
        gs = static_cast<element*>(get_data(DATAFILE.c_str(), optstore, GD_DELIM, GD_LEADCOM,
                                            GD_ANYCOM, GD_DXCOM, "", ""));
    }
    static void TearDownTestSuite() { gs = kill_elementq(gs); }
    void TearDown() override
    {
        GRorder = nullptr;
        GRangle = nullptr;
        set_curdisp(nullptr);
    }
    static element* el(const char* name) { return find_element(gs, name); }
};
element* Bundled::gs = nullptr;

// One set-up of an instrument: disperser, order, and the centre wavelength that
// the disperser puts on the detector centre.
struct setup {
    const char* inst;
    const char* disp;  // null: none
    int order;
};

// The grating tilt that puts wavelength cw on the detector centre in order o; 0
// for any other disperser.
double tilt(element* disp, int o, double cw)
{
    return disp && disp->kw == GRAting ? Gr_Angle(cw, *static_cast<double*>(disp->data), CAM, o) : 0;
}

// A set-up observed: its disperser current, its order and tilt for the transforms.
struct observing : disperser {
    observing(element* disp, int o, double cw) : disperser(o, tilt(disp, o, cw)) { set_curdisp(disp); }
};

const detector* detof(element* gs, element* inst)
{
    for (datlist* d = inst->head; d; d = d->next) {
        element* e = find_element(gs, d->data);
        if (e && e->kw == DETector) return static_cast<detector*>(e->data);
    }
    return nullptr;
}

bool inbox(vect3 v, const bbox& b)
{
    return v.x >= b.x.lo && v.x <= b.x.hi && v.y >= b.y.lo && v.y <= b.y.hi;
}

}  // namespace

TEST_F(Bundled, LoadsWithOnlyTheUnsignedNote)
{
    setenv("OPTICDEF", VQ_DATA_DIR, 1);
    setenv("VQ_FTPBASE", "", 1);
    unsetenv("VQPATH");
    CaptureStdout();
    CaptureStderr();
    element* ring = get_optic_data("opticdef.dat", 0);
    std::string out = GetCapturedStdout(), err = GetCapturedStderr();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(count_elements(ring), count_elements(gs));
    EXPECT_EQ(out, "");
    std::string note = " *WARNING: File " + std::string(VQ_DATA_DIR) + "/opticdef.dat" +
                       " has been changed from distribution.\n";
    EXPECT_EQ(err, note);
    kill_elementq(ring);
    CaptureStdout();
    EXPECT_EQ(find_errors(gs), 0);
    EXPECT_EQ(GetCapturedStdout(), "");
}

// Mended: an instrument that held itself sent rays round until a walk limit stopped
// them; it now refuses the whole file, named with its file and line, and nothing
// else in the bundled data does. One without a detector loads: an observation of
// it gets the default detector. A line longer than the reader's buffer refuses the
// whole file: its tail is no element of its own, nor is the file read in part.
TEST_F(Bundled, AlteredFilesAreRefused)
{
    setenv("VQ_FTPBASE", "", 1);
    unsetenv("VQPATH");
    const std::string brisa = "Instrument BRISA BRISA_coll GRISM BRISA_cam BRISA_det";
    const std::string evil = std::string(760, 'x') + " Instrument Evil BRISA_coll BRISA_det";
    struct row {
        edits change;
        std::vector<std::pair<std::string, std::string>> said;  // key of the line, message
        bool loads;
    } rows[] = {
        {{{"Instrument BRISA", brisa + " BRISA"}},
         {{"Instrument BRISA", "instrument \"BRISA\" contains itself"}}, false},
        {{{"Instrument TELK3_D", "Instrument TELK3_D TELK_coll TELK3_MIC TELK3_det"},
          {"Instrument TELK3_MIC", "Instrument TELK3_MIC TELK_coll TELK3_D TELK3_det"}},
         {{"Instrument TELK3_MIC", "instrument \"TELK3_MIC\" contains itself"},
          {"Instrument TELK3_D", "instrument \"TELK3_D\" contains itself"}},
         false},
        {{{"Instrument BRISA", "Instrument BRISA BRISA_coll GRISM BRISA_cam"}}, {}, true},
        {{{"Instrument BRISA", "Instrument BRISA BRISA_coll GRISM BRISA_cam TELK3_D"}}, {}, true},
        {{{"x", evil}}, {{"xxx", "longer than 759 characters; line ignored"}}, false},
    };
    scratchdir d;
    for (const row& r : rows) {
        std::string text = altered(DATAFILE, r.change);
        std::string path = d.write("opticdef.dat", text);
        CaptureStdout();
        CaptureStderr();
        element* ring = get_optic_data(path.c_str(), 0);
        std::string out = GetCapturedStdout(), err = GetCapturedStderr();
        for (const auto& [key, msg] : r.said) {
            std::string want = " ** " + path + " line " + std::to_string(line_of(text, key)) + ": " + msg + ".\n";
            EXPECT_NE(err.find(want), std::string::npos) << want << "in\n" << err;
        }
        EXPECT_EQ(ring != nullptr, r.loads) << err;
        // A file read and refused is not said to be unread: its program says it was.
        EXPECT_EQ(out, "");
        if (ring) {
            EXPECT_EQ(count_elements(ring), count_elements(gs));
            EXPECT_EQ(find_element(ring, "Evil"), nullptr);
        }
        kill_elementq(ring);
    }
}

TEST_F(Bundled, NamesTheProgramsLookUp)
{
    struct row {
        const char* name;
        int kw;
    } rows[] = {
        {"Corvalen", Telescope},          {"Corvalen2", Telescope},
        {"VORAN_angle", ANgle},           {"VORAN_direct", GRAting},
        {"VORAN_direct_grism", GRIsm},    {"JEX", ECHelle},
        {"QUILL", SUBFIELD},              {"VORAN_sc", INSTrument},
        {"VORAN_lc", INSTrument},         {"VORAN_xlc", INSTrument},
        {"VORAN_gdl", INSTrument},        {"VORAN_150A", GRAting},
        {"VORAN_300A", GRAting},          {"VORAN_600A", GRAting},
        {"VORAN_1200A", GRAting},         {"VORAN_grism_150", GRIsm},
        {"VORAN_grism_200", GRIsm},       {"VORAN_grism_300", GRIsm},
        {"VORAN_grism_600", GRIsm},       {"VORAN_grism_300R", GRIsm},
        {"VORAN_grism_400", GRIsm},       {"TELK3_NOR", INSTrument},
        {"TELK3_MIC", INSTrument},        {"TELK3_MAC", INSTrument},
        {"TELK3_Low", GRIsm},             {"TELK3_Med_blue", GRIsm},
        {"TELK3_Med_red", GRIsm},         {"TELK3_High_blue", GRIsm},
        {"TELK3_VPHred", EGRIsm},         {"TELK3_VPHblue", EGRIsm},
        {"TELK3_VPHall", EGRIsm},         {"TELK_direct_grism", GRIsm},
        {"BRISA", INSTrument},            {"BRISA_G1", GRIsm},
        {"TELK-2", INSTrument},           {"GapHead", GAP},
        {"VORAN_ld", INSTrument},         {"VORAN_sd", INSTrument},
        {"TELK3_D", INSTrument},          {"QorNoADC", Telescope},
        {"LDP_Prism", EGRIsm},
    };
    for (const row& r : rows) {
        element* e = find_element(gs, r.name);
        ASSERT_NE(e, nullptr) << r.name;
        EXPECT_EQ(e->kw, r.kw) << r.name;
        EXPECT_STREQ(e->name, r.name);  // exact case, as the name tests need it
    }
    EXPECT_EQ(find_element(gs, "GRATING"), nullptr);
    EXPECT_EQ(find_element(gs, "GRISM"), nullptr);
    // Classification of the bundled instruments.
    EXPECT_EQ(InstIndx("TELK-2"), I_telk2);
    EXPECT_EQ(InstIndx("TELK3_NOR"), I_telk3);
    EXPECT_EQ(InstIndx("BRISA"), I_brisa);
    EXPECT_EQ(ixindx("VORAN_sc"), IX_vrx2);
    EXPECT_EQ(ixindx("VORAN_xlc"), IX_vrx4);
    EXPECT_EQ(ixindx("VORAN_gdl"), IX_vrx4);
    EXPECT_EQ(featindx(el("VORAN_gdl"), el("QUILL"), el("VORAN_direct")), F_qwlap);
    EXPECT_EQ(featindx(el("VORAN_lc"), nullptr, el("JEX")), F_jex);
    EXPECT_EQ(dispindx(el("LDP_Prism")), D_gris);
    EXPECT_EQ(dispindx(el("JEX")), D_ech);
}

TEST_F(Bundled, Couplings)
{
    // The fold agrees with the 225 degree camera angle of the grating tilt.
    EXPECT_EQ(*static_cast<double*>(el("VORAN_angle")->data), 225);
    EXPECT_EQ(*static_cast<double*>(el("VORAN_direct")->data), 0);
    EXPECT_EQ(static_cast<stgrism*>(el("VORAN_direct_grism")->data)->lpmm, 0);
    EXPECT_EQ(static_cast<stgrism*>(el("TELK_direct_grism")->data)->lpmm, 0);
    // The direct mirror at pi/8 in order 0 sends the axis through the fold onto the
    // camera axis.
    int zero = 0;
    double tilt = 0.39269908169872414;
    GRorder = &zero;
    GRangle = &tilt;
    vect3 v = Op_transform(Op_transform(vect3{0, 0, 1}, el("VORAN_direct"), 6000, 10),
                           el("VORAN_angle"), 6000, 10);
    EXPECT_NEAR(v.z, 1, 1e-15);
    // Echellette constant: order 4 must find its wavelength below 15300 A.
    int n = 0;
    GRorder = &n;
    double sum = 0;
    for (n = 4; n <= 10; ++n) {
        double w = wavsolve([&](double w) {
            return Op_transform(Op_transform(vect3{0, 0, 1}, el("JEX"), w, 10), el("VORAN_angle"),
                                w, 10)
                .y;
        });
        EXPECT_GT(w, 0) << n;
        sum += n * w;
    }
    double K = sum / 7;
    EXPECT_LT(K, 61200);
    EXPECT_NEAR(K, 54000, 100);
    // Slicer transforms have even order and unit scale, so |c1| is the magnification.
    const sfset* q = static_cast<sfset*>(el("QUILL")->data);
    ASSERT_EQ(q->n, 5);
    std::vector<std::pair<double, double>> across;  // x extent of each slice on the mask
    for (int i = 0; i < q->n; ++i) {
        ASSERT_NE(q->s[i].trans, nullptr);
        EXPECT_EQ(q->s[i].trans->order % 2, 0);
        EXPECT_EQ(hypot(q->s[i].trans->coef[1].x, q->s[i].trans->coef[1].y), 1);
        // Each slice lands in one band 12 mm tall on the QUILL piece, 102.5 mm wide
        // with corners of radius 35 mm, at every stacking position (up to 24 mm off
        // the middle) clear of the corners, and 1.25 mm short of each side: room
        // for the beam and for the aperture mode's widest area.
        vect2 lo = deval(q->s[i].trans, {q->s[i].field.x.lo, q->s[i].field.y.lo});
        vect2 hi = deval(q->s[i].trans, {q->s[i].field.x.hi, q->s[i].field.y.hi});
        for (vect2 m : {lo, hi}) {
            EXPECT_LE(fabs(m.x), 51.25 - 1.25) << i;
            EXPECT_LE(fabs(m.y), 6) << i;
            EXPECT_LE(fabs(m.y) + 24, 72 - 35) << i;
        }
        across.push_back({std::min(lo.x, hi.x), std::max(lo.x, hi.x)});
    }
    // Side by side, as the spectra need them: no two slices share a column.
    std::sort(across.begin(), across.end());
    for (size_t i = 1; i < across.size(); ++i) EXPECT_GE(across[i].first, across[i - 1].second) << i;
}

// The whole mask of each instrument (its usable radius, or BRISA's plate) reaches
// the detector in direct imaging; the long camera sees the middle of the mask.
TEST_F(Bundled, FieldsReachTheDetector)
{
    struct row {
        const char* inst;
        double rx, ry;  // half-axes of the field on the mask, mm
    } rows[] = {
        {"VORAN_sd", 309.44, 309.44}, {"VORAN_ld", 160, 160},   {"TELK3_D", 88, 88},
        {"TELK-2", 88, 88},           {"BRISA", 75.946, 56.896},
    };
    for (const row& r : rows) {
        element* inst = el(r.inst);
        element* direct = find_element(inst, "VORAN_direct");
        observing o(nullptr, 0, 6000);
        o.angle = 0.39269908169872414;
        set_curdisp(direct);
        Cur_grism = el(r.inst[0] == 'V' ? "VORAN_direct_grism" : "TELK_direct_grism");
        const detector* d = detof(gs, inst);
        ASSERT_NE(d, nullptr) << r.inst;
        for (int k = 0; k < 16; ++k) {
            double t = k * 3.14159265358979 / 8;
            vect3 p{r.rx * cos(t), r.ry * sin(t), 0};
            if (r.rx != r.ry) p = vect3{r.rx * (cos(t) > 0 ? 1 : -1), r.ry * (sin(t) > 0 ? 1 : -1), 0};
            vect3 img = Op_transform(p, inst, 6000, 10);
            EXPECT_TRUE(inbox(img, d->bbd)) << r.inst << " " << p.x << " " << p.y << " -> "
                                            << img.x << " " << img.y;
        }
    }
}

// Ordinary set-ups: the centre wavelength lands on the detector centre and the
// documented passband of each disperser lands on the detector, for a slit at the
// mask centre.
TEST_F(Bundled, SpectraLandOnTheDetector)
{
    struct row {
        const char* inst;
        const char* disp;
        double cw, blue, red;  // cw 0: the grism's own central wavelength
    } rows[] = {
        {"VORAN_sc", "VORAN_grism_150", 0, 3400, 10000},
        {"VORAN_sc", "VORAN_grism_200", 0, 3400, 10000},
        {"VORAN_sc", "VORAN_grism_300", 0, 3600, 10000},
        {"VORAN_sc", "VORAN_grism_400", 0, 3900, 9000},
        {"VORAN_sc", "VORAN_grism_600", 0, 3900, 7900},
        {"VORAN_sc", "VORAN_grism_300R", 0, 4500, 11000},
        {"VORAN_sc", "LDP_Prism", 0, 3400, 10000},
        {"VORAN_lc", "VORAN_150A", 6500, 3500, 9500},
        {"VORAN_lc", "VORAN_300A", 6500, 4500, 8500},
        {"VORAN_lc", "VORAN_600A", 6500, 5500, 7500},
        {"VORAN_lc", "VORAN_1200A", 6500, 6100, 6900},
        {"TELK3_NOR", "TELK3_Low", 0, 3800, 9500},
        {"TELK3_NOR", "TELK3_VPHall", 0, 3800, 9500},
        {"TELK3_NOR", "TELK3_Med_blue", 0, 3900, 5800},
        {"TELK3_NOR", "TELK3_Med_red", 0, 6000, 8000},
        {"TELK3_NOR", "TELK3_High_blue", 0, 4000, 5300},
        {"TELK3_NOR", "TELK3_VPHblue", 0, 4000, 5600},
        {"TELK3_NOR", "TELK3_VPHred", 0, 6700, 8700},
        {"TELK3_MAC", "TELK3_Low", 0, 5200, 8000},
        {"TELK-2", "TELK2_Low", 0, 3800, 8500},
        {"TELK-2", "TELK2_Med", 0, 4500, 6700},
        {"BRISA", "BRISA_G1", 0, 3400, 10000},
    };
    for (const row& r : rows) {
        element* inst = el(r.inst);
        element* disp = el(r.disp);
        double cw = r.cw ? r.cw : grwavc(disp, 10);
        observing o(disp, 1, cw);
        const detector* d = detof(gs, inst);
        vect3 c = Op_transform(vect3{0, 0, 0}, inst, cw, 10);
        EXPECT_NEAR(c.y, 0, 0.01) << r.disp;
        for (double w : {r.blue, r.red}) {
            vect3 img = Op_transform(vect3{0, 0, 0}, inst, w, 10);
            EXPECT_TRUE(inbox(img, d->bbd)) << r.inst << " " << r.disp << " " << w << " A -> y "
                                            << img.y;
        }
    }
}

// Inv_transform(Op_transform(x)) = x within the stop tolerance, for every
// instrument with each of its dispersers, over field positions and wavelengths
// whose image falls on the detector.
TEST_F(Bundled, RoundTrips)
{
    std::vector<setup> setups;
    for (const char* inst : {"VORAN_sc"})
        for (const char* g : {"VORAN_grism_150", "VORAN_grism_200", "VORAN_grism_300",
                              "VORAN_grism_600", "VORAN_grism_300R", "VORAN_grism_400",
                              "VORAN_direct_grism", "LDP_Prism"})
            setups.push_back({inst, g, 1});
    for (const char* inst : {"VORAN_lc", "VORAN_xlc", "VORAN_gdl"}) {
        for (const char* g : {"VORAN_150A", "VORAN_300A", "VORAN_600A", "VORAN_1200A"})
            setups.push_back({inst, g, 1});
        setups.push_back({inst, "VORAN_direct", 0});
        for (int m = 5; m <= 13; m += 4) setups.push_back({inst, "JEX", m});
    }
    setups.push_back({"VORAN_ld", "VORAN_direct", 0});
    setups.push_back({"VORAN_sd", nullptr, 1});
    for (const char* inst : {"TELK3_NOR", "TELK3_MIC", "TELK3_MAC"})
        for (const char* g : {"TELK3_Low", "TELK3_Med_blue", "TELK3_Med_red", "TELK3_High_blue",
                              "TELK3_VPHred", "TELK3_VPHblue", "TELK3_VPHall", "TELK_direct_grism"})
            setups.push_back({inst, g, 1});
    setups.push_back({"TELK3_D", nullptr, 1});
    for (const char* g : {"TELK2_Low", "TELK2_Med"}) setups.push_back({"TELK-2", g, 1});
    setups.push_back({"BRISA", "BRISA_G1", 1});

    for (const setup& s : setups) {
        element* inst = el(s.inst);
        element* disp = s.disp ? el(s.disp) : nullptr;
        observing o(disp, s.order, 6500);
        if (disp && disp->kw == ECHelle) o.angle = 0;
        const detector* d = detof(gs, inst);
        double R = s.inst[0] == 'V' ? 300 : s.inst[0] == 'B' ? 70 : 85;
        int tried = 0;
        double worst = 0;
        for (double w = 3500; w <= 10000; w += 500)
            for (double x = -R; x <= R; x += R / 3)
                for (double y = -R; y <= R; y += R / 3) {
                    vect3 p{x, y, 0};
                    vect3 img = Op_transform(p, inst, w, 10);
                    if (!inbox(img, d->bbd)) continue;
                    vect3 back = Inv_transform(img, inst, w, 10);
                    double err = hypot(back.x - x, back.y - y);
                    worst = fmax(worst, err);
                    EXPECT_LT(err, 0.00707) << s.inst << " " << (s.disp ? s.disp : "-") << " "
                                            << w << " A at " << x << " " << y;
                    ++tried;
                }
        EXPECT_GT(tried, 20) << s.inst << " " << (s.disp ? s.disp : "-");
    }
}

// The telescopes and the cameras alone take directions: tolerance 3.428e-7.
TEST_F(Bundled, RoundTripsOfTelescopesAndCameras)
{
    struct row {
        const char* name;
        double field;  // radians off axis
    } rows[] = {
        {"Corvalen", 0.0045}, {"Corvalen2", 0.0013}, {"VORAN_scam", 0.19},
        {"VORAN_lcam", 0.1},  {"TELK3_cam", 0.09},   {"TELK2_cam", 0.09},
        {"BRISA_cam", 0.1},
    };
    for (const row& r : rows) {
        element* e = el(r.name);
        EXPECT_EQ(zval(e), 1) << r.name;
        for (double a = -r.field; a <= r.field; a += r.field / 4)
            for (double b = -r.field; b <= r.field; b += r.field / 4) {
                vect3 v{sin(a), sin(b), 0};
                v.z = sqrt(1 - v.x * v.x - v.y * v.y);
                for (double w : {4000.0, 9000.0}) {
                    vect3 back = Inv_transform(Op_transform(v, e, w, 0), e, w, 0);
                    EXPECT_LT(hypot(back.x - v.x, back.y - v.y), 3.428e-7) << r.name;
                }
            }
    }
}
