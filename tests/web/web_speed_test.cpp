// The pages that must stay fast on a large history: the first page of
// calls and the plots, on 100,000 calls, each well under a generous bound
// (the goal is 100 ms; sanitizer builds and busy machines are slower), and
// each against the same page on 1,000 calls: a query that lost its index
// walks all 100,000 rows, tens of times the small store's cost.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "tests/support/scratch_directory.h"
#include "tests/web/web_fixture.h"

namespace tv::web::testing {
namespace {

constexpr double kBoundMs = 300;
// A call every 15 minutes: 100,000 calls are three years, and the plots'
// 30 days hold about 2,900 of them.
constexpr int kStep = 900;

double BestMs(httplib::Client& client, const char* path) {
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto res = client.Get(path);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (!res || res->status != 200) return 1e9;
    best = std::min(best, took.count());
  }
  return best;
}

TEST(Speed, TheFirstCallsPageAndThePlotsOnAHundredThousandCalls) {
  tv::test::ScratchDirectory dir("telvigil-web-test");
  const std::string small = (dir.path() / "small.db").string(), large = (dir.path() / "large.db").string();
  MakeStore(small, 3, {});
  AddManyCalls(small, 1000, FixedNow(), kStep);
  MakeStore(large, 3, {});
  AddManyCalls(large, 100000, FixedNow(), kStep);
  RunningServer small_server(TestOptions(small));
  RunningServer large_server(TestOptions(large));
  auto small_client = small_server.Client();
  auto large_client = large_server.Client();
  // Each page's ratio with its index, and what it grows to without (seen
  // on a 15-core machine): /calls 1.0 and 64, /plots 1.9 and 8.0, the
  // number 4.0 (it has 200 calls of 2) and 17.5, the day 1.4 and 13.8.
  const struct {
    const char* path;
    double most_ratio;
  } pages[] = {{"/calls", 10}, {"/plots", 5}, {"/calls?number=5551000", 10}, {"/calls?day=2026-12-01", 8}};
  for (const auto& [path, most_ratio] : pages) {
    SCOPED_TRACE(path);
    const double ms_small = BestMs(*small_client, path);
    const double ms_large = BestMs(*large_client, path);
    std::printf("%-24s 1,000 calls %7.2f ms, 100,000 calls %7.2f ms, ratio %5.2f\n", path, ms_small, ms_large,
                ms_large / ms_small);
    EXPECT_LT(ms_large, kBoundMs);
    EXPECT_LT(ms_large / ms_small, most_ratio);
  }
}

}  // namespace
}  // namespace tv::web::testing
