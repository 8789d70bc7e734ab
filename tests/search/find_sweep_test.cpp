/*
 * Differential sweeps of the substring kernels (src/search/find.cpp and
 * find_rev.cpp): one typed body over the unit width and the direction.
 * Every kernel of a configuration, its scalar twin and the exported
 * function run on the same guarded strings and are compared with the
 * test-only reference. The sweeps go past 300 units, beyond several blocks
 * of the widest vector (32 bytes), at every start offset.
 */
#include "qorch.h"
#include "reference/find_reference.h"
#include "search/find.h"
#include "search/find_harness.h"

#include <gtest/gtest.h>

#include <vector>

using qortest::FindSweep;
using qortest::NamedKernel;
using qortest::kUntouched;

namespace {

// Api is a template argument, not a run-time one, so each instantiation is an ordinary function
// with the kernels' signature and fits in NamedKernel. Failure maps to -2, apart from both
// positions and the -1 of "not found".
template <typename T, QorStatus(QOR_STDCALL* Api)(const T*, Qor32s, const T*, Qor32s, Qor32s*)>
Qor32s exported(const T* s, Qor32s n, const T* p, Qor32s m)
{
    Qor32s pos = kUntouched;
    if (Api(s, n, p, m, &pos) != qorStsOk) return -2;
    return pos;
}

// A configuration is a type used only for its static parts: Unit, kernels() and reference().
// FindSweepTest looks them up by these names, so a new configuration must supply all three.
struct Forward8 {
    using Unit = Qor8u;
    static std::vector<NamedKernel<Qor8u>> kernels()
    {
        // Both vector kernels are listed beside the exported function, so each has to be right on
        // every source of the sweeps, whatever length the exported function would use it for.
        return {{"ownFind_8u_scalar", ownFind_8u_scalar},
                {"ownFindShort_8u_sse2", ownFindShort_8u_sse2},
                {"ownFindLong_8u_sse2", ownFindLong_8u_sse2},
                {"qorsFind_8u", exported<Qor8u, qorsFind_8u>}};
    }
    static Qor32s reference(const Qor8u* s, Qor32s n, const Qor8u* p, Qor32s m) { return qorref::find8(s, n, p, m); }
};

struct Forward16 {
    using Unit = Qor16u;
    static std::vector<NamedKernel<Qor16u>> kernels()
    {
        return {{"ownFind_16u_scalar", ownFind_16u_scalar},
                {"ownFind_16u_sse2", ownFind_16u_sse2},
                {"qorsFind_16u", exported<Qor16u, qorsFind_16u>}};
    }
    static Qor32s reference(const Qor16u* s, Qor32s n, const Qor16u* p, Qor32s m) { return qorref::find16(s, n, p, m); }
};

// The reverse configurations must pair with the findRev references. The two directions differ as
// soon as a pattern occurs twice: "aaa" in "aaaa" is at 0 going forward and at 1 in reverse.
struct Reverse8 {
    using Unit = Qor8u;
    static std::vector<NamedKernel<Qor8u>> kernels()
    {
        return {{"ownFindRev_8u_scalar", ownFindRev_8u_scalar},
                {"ownFindRev_8u_sse2", ownFindRev_8u_sse2},
                {"qorsFindRev_8u", exported<Qor8u, qorsFindRev_8u>}};
    }
    static Qor32s reference(const Qor8u* s, Qor32s n, const Qor8u* p, Qor32s m) { return qorref::findRev8(s, n, p, m); }
};

struct Reverse16 {
    using Unit = Qor16u;
    static std::vector<NamedKernel<Qor16u>> kernels()
    {
        return {{"ownFindRev_16u_scalar", ownFindRev_16u_scalar},
                {"ownFindRev_16u_sse2", ownFindRev_16u_sse2},
                {"qorsFindRev_16u", exported<Qor16u, qorsFindRev_16u>}};
    }
    static Qor32s reference(const Qor16u* s, Qor32s n, const Qor16u* p, Qor32s m) { return qorref::findRev16(s, n, p, m); }
};

// GoogleTest builds a new fixture object for each test, so every test gets its own sweep and
// nothing carries over from one to the next.
template <typename Config>
class FindSweepTest : public ::testing::Test {
protected:
    using T = typename Config::Unit;
    // Kernels come first and the reference second, and both come from the same Config, so unit
    // width and direction cannot be mixed.
    FindSweep<T> sweep{Config::kernels(), Config::reference};
};

using Configs = ::testing::Types<Forward8, Forward16, Reverse8, Reverse16>;
// Each of the eight typed tests below runs once per type in Configs, 32 runs in all. A
// configuration left out of that list is compiled but not tested.
TYPED_TEST_SUITE(FindSweepTest, Configs);

TYPED_TEST(FindSweepTest, PlantedPatterns_MatchReference)
{
    // The this-> is required: the base class depends on the type parameter, so a bare sweep would
    // not be looked up in it.
    qortest::sweepPlanted(this->sweep, 300);
}

TYPED_TEST(FindSweepTest, RepeatedUnits_MatchReference)
{
    qortest::sweepRepeated(this->sweep, 300, 70);
}

TYPED_TEST(FindSweepTest, AllOffsets_MatchReference)
{
    qortest::sweepOffsets(this->sweep);
}

TYPED_TEST(FindSweepTest, TextLikeUnitsOnLongerSources_MatchReference)
{
    qortest::sweepTextLike(this->sweep);
}

TYPED_TEST(FindSweepTest, PatternsCutByTheEnds_MatchReference)
{
    qortest::sweepCutAtEnds(this->sweep, 330);
}

TYPED_TEST(FindSweepTest, RepetitiveTextLongPatterns_MatchReference)
{
    qortest::sweepRepetitive(this->sweep, 330);
}

TYPED_TEST(FindSweepTest, RareUnitsABlockApart_MatchReference)
{
    qortest::sweepProbePairs(this->sweep);
}

TYPED_TEST(FindSweepTest, LongSources_MatchReference)
{
    qortest::sweepLong(this->sweep);
}

} // namespace
