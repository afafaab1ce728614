// How the first page of calls and the plots page grow with the history:
// a store of 1,000 calls beside one of 100,000 (made directly with SQLite
// in TELVIG's schema), each page asked for through a real server, and the
// ratio 100,000 / 1,000 printed at the end. Two spacings: a call every
// 15 minutes (a busy line: 100,000 calls are three years), and a call
// every 25 s (every call of the large store inside the plots' 30 days,
// the worst case for them).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "tests/web/web_fixture.h"

namespace tv::web::testing {
namespace {

struct Store {
  std::string dir;
  std::unique_ptr<RunningServer> server;
};

std::map<std::pair<int, int>, Store> stores;

Store& StoreOf(int calls, int step) {
  Store& store = stores[{calls, step}];
  if (!store.server) {
    char name[] = "/tmp/telvigil-web-bench-XXXXXX";
    store.dir = mkdtemp(name);
    const std::string history = store.dir + "/history.db";
    MakeStore(history, 3, {});
    AddManyCalls(history, calls, FixedNow(), step);
    store.server = std::make_unique<RunningServer>(TestOptions(history));
  }
  return store;
}

void Page(benchmark::State& state, const char* path) {
  Store& store = StoreOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto client = store.server->Client();
  client->set_keep_alive(true);
  for (auto _ : state) {
    const auto res = client->Get(path);
    if (!res || res->status != 200) {
      state.SkipWithError("the page was not served");
      break;
    }
    benchmark::DoNotOptimize(res->body.data());
  }
}

void BM_FirstCallsPage(benchmark::State& state) { Page(state, "/calls"); }
void BM_PlotsPage(benchmark::State& state) { Page(state, "/plots"); }
void BM_ApiCalls(benchmark::State& state) { Page(state, "/api/calls"); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int step : {900, 25}) {
    for (int calls : {1000, 100000}) b->Args({calls, step});
  }
  b->ArgNames({"calls", "step_s"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FirstCallsPage)->Apply(Sizes);
BENCHMARK(BM_PlotsPage)->Apply(Sizes);
BENCHMARK(BM_ApiCalls)->Apply(Sizes);

// Keeps each run's time for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratio 100,000 / 1,000 calls (the time of a page of each):\n");
    for (const char* page : {"BM_FirstCallsPage", "BM_PlotsPage", "BM_ApiCalls"}) {
      for (int step : {900, 25}) {
        const std::string suffix = "/step_s:" + std::to_string(step);
        const std::string small = std::string(page) + "/calls:1000" + suffix;
        const std::string large = std::string(page) + "/calls:100000" + suffix;
        if (times_.count(small) == 0 || times_.count(large) == 0) continue;
        std::printf("  %-18s step %3d s: %8.3f ms / %8.3f ms = %5.2f\n", page, step, times_[large], times_[small],
                    times_[large] / times_[small]);
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace
}  // namespace tv::web::testing

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tv::web::testing::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The servers stop, then their stores go.
  std::error_code ignored;
  for (auto& [size, store] : tv::web::testing::stores) {
    store.server.reset();
    std::filesystem::remove_all(store.dir, ignored);
  }
  return 0;
}
