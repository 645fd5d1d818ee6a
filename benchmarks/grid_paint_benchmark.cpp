// Paint cost of the step grid as the editor shows it: inside an 839 x 500
// viewport, 1,000 notes on a 128-step loop, repainted every 33 ms by the
// grid's timer. Prints milliseconds per frame and the share of the 33 ms
// frame budget.

#include "processor/PluginProcessor.h"
#include "widgets/SequencerComponent.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr int viewportWidth = 839;
constexpr int viewportHeight = 500;
constexpr double frameBudgetMs = 33.0;

void fillPattern (VelmarinoAudioProcessor& processor, int numNotes)
{
    juce::Random random (1234);
    processor.notes.clear();
    processor.totalSteps = 128;

    for (int i = 0; i < numNotes; ++i)
        processor.notes.push_back ({ 12 + random.nextInt (73), random.nextInt (128), 1 + random.nextInt (8), 100.0f });

    processor.publishPattern();
    processor.currentScale = 1;
    processor.currentStepPosition = 61.3;
}

// Arguments: horizontal and vertical zoom in hundredths.
void gridPaintInViewport (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    VelmarinoAudioProcessor processor;
    fillPattern (processor, 1000);

    SequencerComponent grid (processor);
    grid.stopTimer();   // frames are driven by the benchmark loop
    grid.setHorizontalZoom ((float) state.range (0) / 100.0f);
    grid.setVerticalZoom ((float) state.range (1) / 100.0f);
    grid.selectionStart = 40;
    grid.selectionEnd = 71;

    juce::Viewport viewport;
    viewport.setViewedComponent (&grid, false);
    viewport.setBounds (0, 0, viewportWidth, viewportHeight);

    juce::Image frame (juce::Image::RGB, viewportWidth, viewportHeight, true);

    // Walk the view across the whole grid, a different position per frame.
    const auto maxX = std::max (0, grid.getWidth() - viewport.getMaximumVisibleWidth());
    const auto maxY = std::max (0, grid.getHeight() - viewport.getMaximumVisibleHeight());
    int frameIndex = 0;
    double paintMs = 0.0;

    for (auto _ : state)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto phase = (double) (frameIndex++ % 64) / 63.0;
        viewport.setViewPosition ((int) (phase * maxX), (int) ((1.0 - phase) * maxY));

        juce::Graphics g (frame);
        viewport.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (frame.getPixelAt (10, 10));
        paintMs += juce::Time::getMillisecondCounterHiRes() - started;
    }

    const auto msPerFrame = paintMs / (double) std::max<benchmark::IterationCount> (1, state.iterations());

    state.counters["grid_width_px"] = grid.getWidth();
    state.counters["grid_height_px"] = grid.getHeight();
    state.counters["ms_per_frame"] = msPerFrame;
    state.counters["budget_pct"] = 100.0 * msPerFrame / frameBudgetMs;
    state.SetLabel ("frame budget " + std::to_string ((int) frameBudgetMs) + " ms");
}
} // namespace

BENCHMARK (gridPaintInViewport)
    ->Args ({ 400, 400 })   // the largest zooms: 50 + 128 x 80 pixels wide
    ->Args ({ 80, 35 })     // the editor's opening zoom
    ->Args ({ 25, 25 })     // the smallest zooms: the whole loop in view
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
