/*
 * Renders the measurements as two kinds of image with JUCE graphics. drawSheet clears a fixed-size
 * image, draws a heading, splits the rest into two columns and three rows, and hands each panel's
 * rectangle to one chart helper. drawIndex sizes its image with indexSize and draws one small
 * response chart per entry in a grid. Each helper builds its axes with linearAxis or frequencyAxis
 * and builds a PlotFrame on its rectangle. It draws the background first, then curves, markers,
 * notes and legend on top. rangeAround pools values so that curves sharing a chart, or every index
 * cell, share one gain scale. peaksPerColumn thins dense spectra before they are drawn.
 */
#include "SheetDrawing.h"

#include "PlotFrame.h"
#include "SheetStyle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analyze
{
namespace
{
    // Pixel sizes: the border around the sheet and the index, the height of the heading band, and
    // the space between panels.
    constexpr float margin = 20.0f, headerHeight = 84.0f, gap = 16.0f;

    juce::String decibels (double value, int decimals = 1)
    {
        // Non-finite values, such as the level of silence expressed in dB, print as "-" instead of
        // a number.
        return std::isfinite (value) ? juce::String (value, decimals) + " dB" : juce::String ("-");
    }

    juce::String milliseconds (double value)
    {
        return std::isfinite (value) ? juce::String (juce::roundToInt (value)) + " ms" : juce::String ("-");
    }

    // A spectrum reduced to the loudest bin per pixel column, so that peaks survive drawing.
    void peaksPerColumn (const std::vector<float>& spectrumDb, double maximumHz, float columns,
                         std::vector<double>& xs, std::vector<double>& ys)
    {
        xs.clear();
        ys.clear();
        // The bin that lies at maximumHz, with the frequency of bin 1 used as the bin spacing,
        // clamped to the spectrum's last bin.
        const int lastBin = std::min ((int) spectrumDb.size() - 1, (int) (maximumHz / binFrequency (1)));
        // Fractional, so columns take two or three bins in turn. For example, lastBin 1000 over
        // 400 columns gives 2.5, so column 0 takes bins 0–1 and column 1 takes bins 2–4.
        const double binsPerColumn = lastBin / (double) columns;
        for (int column = 0; column < (int) columns; ++column)
        {
            const int first = (int) (column * binsPerColumn);
            // When a column is narrower than one bin, the max keeps it at one bin, so neighbouring
            // columns may repeat the same bin.
            const int last = std::max (first, (int) ((column + 1) * binsPerColumn) - 1);
            // Starts below any level the spectra produce, so the column's first bin always
            // replaces it.
            float loudest = -1000.0f;
            int where = first;
            for (int bin = first; bin <= last && bin <= lastBin; ++bin)
                if (spectrumDb[(size_t) bin] > loudest)
                {
                    loudest = spectrumDb[(size_t) bin];
                    where = bin;
                }
            // The point sits at the loudest bin's own frequency rather than at the column's
            // centre, so a peak is drawn where it really is.
            xs.push_back (binFrequency (where));
            ys.push_back (loudest);
        }
    }

    // A range on a step that holds every value with a little room, at least `minimumSpan` wide.
    std::pair<double, double> rangeAround (const std::vector<double>& values, double step, double minimumSpan)
    {
        // Sentinels: if no value is finite, they stay crossed (low > high), which the next test
        // catches.
        double low = 1e9, high = -1e9;
        for (const auto v : values)
            if (std::isfinite (v))
            {
                low = std::min (low, v);
                high = std::max (high, v);
            }
        // With no finite values, the range is centred on zero and is exactly minimumSpan wide.
        if (low > high)
            return { -minimumSpan / 2, minimumSpan / 2 };
        // Pads by 0.5 and snaps outwards to the step. For example, values from -7.2 to 1.3 with
        // step 3 give -9 to 3, which is 12 wide.
        low = std::floor ((low - 0.5) / step) * step;
        high = std::ceil ((high + 0.5) / step) * step;
        // Widens one step at a time, downwards first. For example, a 6-wide range with step 3 and
        // minimum 12 grows to 9 by lowering low, then to 12 by raising high.
        while (high - low < minimumSpan)
        {
            low -= step;
            if (high - low < minimumSpan)
                high += step;
        }
        return { low, high };
    }

    Axis frequencyAxis()
    {
        Axis axis { 20.0, 20000.0, true, "frequency (Hz)", frequencyTicks (20.0, 20000.0) };
        // Tick labels come from frequencyLabel instead of plain numbers.
        axis.label = frequencyLabel;
        return axis;
    }

    Axis linearAxis (double low, double high, const juce::String& title, double step, int decimals = 0)
    {
        Axis axis { low, high, false, title, evenTicks (low, high, step) };
        // With decimals 0, labels are rounded integers; otherwise they are fixed-point, so 0.25
        // with decimals 2 reads "0.25".
        axis.label = [decimals] (double v) { return decimals > 0 ? juce::String (v, decimals) : juce::String (juce::roundToInt (v)); };
        return axis;
    }

    void drawResponse (juce::Graphics& g, juce::Rectangle<float> bounds, const Measurements& m)
    {
        std::vector<double> all;
        for (const auto& curve : m.response)
            all.insert (all.end(), curve.gainsDb.begin(), curve.gainsDb.end());
        // Every input level's gains are pooled into one range on 3 dB steps, at least 12 dB wide,
        // so all curves share one scale.
        const auto [low, high] = rangeAround (all, 3.0, 12.0);
        // Ticks switch to 6 dB once the range spans more than 36 dB, which keeps the number of
        // labels down.
        PlotFrame frame (bounds, "Frequency response", frequencyAxis(), linearAxis (low, high, "gain (dB)", high - low > 36 ? 6.0 : 3.0));
        frame.drawBackground (g);

        juce::StringArray names;
        for (size_t i = 0; i < m.response.size(); ++i)
        {
            // Curve i and its legend name share colour i of style::series, which keeps the legend
            // and the curves matched.
            frame.drawCurve (g, m.response[i].frequencies, m.response[i].gainsDb, style::series[i]);
            names.add ("input " + juce::String (m.response[i].inputDb, 0) + " dBFS");
        }
        frame.drawLegend (g, names, style::series);
    }

    void drawHarmonics (juce::Graphics& g, juce::Rectangle<float> bounds, const Measurements& m)
    {
        const auto& h = m.harmonics;
        // Linear scale to 11 kHz with ticks every 1 kHz, relabelled with frequencyLabel.
        auto x = linearAxis (0.0, 11000.0, "frequency (Hz)", 1000.0);
        x.label = frequencyLabel;
        PlotFrame frame (bounds, "Harmonics of 1 kHz at " + juce::String (h.inputDb, 0) + " dBFS", x,
                         linearAxis (-160.0, 10.0, "level (dBFS)", 20.0));
        frame.drawBackground (g);

        std::vector<double> xs, ys;
        // The spectrum up to 11 kHz is reduced to one peak per pixel column of the plot area.
        peaksPerColumn (h.spectrumDb, 11000.0, frame.plotArea().getWidth(), xs, ys);
        frame.drawCurve (g, xs, ys, style::series[0], 1.2f);

        // A marker and the level on each harmonic.
        g.setFont (style::font (11.0f));
        for (size_t k = 0; k < h.levelsDb.size(); ++k)
        {
            // Entry k is harmonic k+1, so it sits at (k+1) × the fundamental. Its level is clamped
            // to the axis range so the marker stays inside the plot, while the printed number
            // below uses the unclamped level.
            const auto p = frame.toPixels (h.frequency * (double) (k + 1), juce::jlimit (-160.0, 10.0, h.levelsDb[k]));
            g.setColour (style::series[2]);
            g.fillEllipse (p.x - 3.0f, p.y - 3.0f, 6.0f, 6.0f);
            g.setColour (style::print);
            g.drawText (juce::String (juce::roundToInt (h.levelsDb[k])), juce::Rectangle<float> (p.x - 20.0f, p.y - 19.0f, 40.0f, 14.0f),
                        juce::Justification::centred, false);
        }
        frame.drawNote (g, { "THD " + juce::String (h.thdPercent, 3) + " %", "THD+N " + juce::String (h.thdPlusNoisePercent, 3) + " %" });
    }

    void drawTransfer (juce::Graphics& g, juce::Rectangle<float> bounds, const Measurements& m)
    {
        std::vector<double> inputs, outputs, reductions;
        for (const auto& point : m.transfer)
        {
            inputs.push_back (point.inputDb);
            outputs.push_back (point.outputDb);
            reductions.push_back (point.gainReductionDb);
        }
        // The output axis is on 6 dB steps and is at least 24 dB wide.
        auto [low, high] = rangeAround (outputs, 6.0, 24.0);
        // The right-hand scale is at least 3 dB and is otherwise the largest reduction rounded up,
        // so a reduction of 7.2 dB gives 0–8 dB. Its ticks are 1 dB unless the scale passes 12 dB.
        double largestReduction = 3.0;
        for (const auto r : reductions)
            largestReduction = std::max (largestReduction, std::ceil (r));

        PlotFrame frame (bounds, "Transfer at 1 kHz", linearAxis (-40.0, 6.0, "input level (dBFS)", 6.0),
                         linearAxis (low, high, "output level (dBFS)", 6.0),
                         linearAxis (0.0, largestReduction, "gain reduction (dB)", largestReduction > 12 ? 3.0 : 1.0));
        frame.drawBackground (g);
        // A faint diagonal from (-40, -40) to (6, 6) marks unity gain across the whole input axis.
        frame.drawCurve (g, { -40.0, 6.0 }, { -40.0, 6.0 }, style::faintPrint, 1.0f, false, true);
        frame.drawCurve (g, inputs, outputs, style::series[0], 2.0f);
        frame.drawCurve (g, inputs, reductions, style::series[2], 1.6f, true, true);
        frame.drawLegend (g, { "output", "gain reduction (right)", "unity" }, { style::series[0], style::series[2], style::faintPrint },
                          { false, true, true });
    }

    juce::String speedName (const BurstTrace& trace, size_t index)
    {
        const auto percent = juce::String (juce::roundToInt (trace.speed * 100.0f)) + "%";
        // Only the first trace is called the setting. A speed of 0.5 reads "50%".
        return index == 0 ? "setting, thermal " + percent : "thermal " + percent;
    }

    void drawTime (juce::Graphics& g, juce::Rectangle<float> bounds, const Measurements& m)
    {
        // Without bursts, the panel is left empty; no frame is drawn.
        if (m.bursts.empty())
            return;
        // The time axis spans the first trace's frames. For example, 100 frames of 0.02 s give 2
        // s.
        const double length = m.bursts.front().frameSeconds * (double) m.bursts.front().envelopeDb.size();
        // The envelope chart takes the upper half, and the meter chart takes what remains in
        // bounds.
        auto upper = bounds.removeFromTop (bounds.getHeight() * 0.5f);

        const auto [lowDb, highDb] = burstLevelRange (m);
        // Trimming by a negative amount grows the rectangle 10 px downwards, and the meter frame
        // grows 6 px upwards, so the two charts overlap slightly.
        PlotFrame envelope (upper.withTrimmedBottom (-10.0f), "Tone burst: 1 kHz at -6 dBFS for 1 s",
                            linearAxis (0.0, length, "", 0.5, 1), linearAxis (lowDb, highDb, "output (dBFS)", 12.0));
        envelope.drawBackground (g);
        juce::StringArray names;
        for (size_t i = 0; i < m.bursts.size(); ++i)
        {
            const auto& trace = m.bursts[i];
            std::vector<double> ts, levels;
            for (size_t f = 0; f < trace.envelopeDb.size(); ++f)
            {
                // Each envelope frame is plotted at its centre: frame f lies at (f + 0.5) ×
                // frameSeconds.
                ts.push_back ((f + 0.5) * trace.frameSeconds);
                levels.push_back (trace.envelopeDb[f]);
            }
            envelope.drawCurve (g, ts, levels, style::series[i], 1.4f);
            names.add (speedName (trace, i));
        }
        envelope.drawLegend (g, names, style::series);

        // The same rule as the transfer chart's right-hand scale: at least 3 dB, otherwise the
        // largest reduction rounded up.
        double largestReduction = 3.0;
        for (const auto& trace : m.bursts)
            for (const auto& reading : trace.meters)
                largestReduction = std::max (largestReduction, std::ceil ((double) reading.gainReductionDb));
        PlotFrame meters (bounds.withTrimmedTop (-6.0f), "", linearAxis (0.0, length, "time (s)", 0.5, 1),
                          linearAxis (0.0, 1.0, "light on the LDR", 0.25, 2),
                          linearAxis (0.0, largestReduction, "GR (dB)", largestReduction > 12 ? 3.0 : 1.0));
        meters.drawBackground (g);
        for (size_t i = 0; i < m.bursts.size(); ++i)
        {
            // The light at the end of each envelope frame: enough points for the chart.
            const auto& trace = m.bursts[i];
            // The number of light samples per envelope frame, at least 1.
            const auto frame = (size_t) std::max (1, juce::roundToInt (trace.frameSeconds * analysisRate));
            std::vector<double> lightTimes, light;
            // Starts at the frame's last sample, so each point marks the end of a frame. With
            // frame 480, the points are samples 479, 959 and so on, each plotted at (s + 1) /
            // analysisRate.
            for (size_t s = frame - 1; s < trace.light.size(); s += frame)
            {
                lightTimes.push_back ((double) (s + 1) / analysisRate);
                light.push_back (trace.light[s]);
            }
            std::vector<double> ts, lamp, reduction;
            for (const auto& reading : trace.meters)
            {
                // Each meter reading is plotted at the end of its block.
                ts.push_back (reading.endSample / analysisRate);
                lamp.push_back (reading.lampLevel);
                reduction.push_back (reading.gainReductionDb);
            }
            meters.drawCurve (g, lightTimes, light, style::series[i], 1.6f);
            meters.drawCurve (g, ts, lamp, style::series[i].withMultipliedAlpha (0.45f), 1.0f);
            meters.drawCurve (g, ts, reduction, style::series[i], 1.2f, true, true);
        }
        // Every kind of curve appears once per trace in that trace's colour, so the legend uses
        // the neutral print colour. It keeps the 0.45 alpha of the lamp curves.
        meters.drawLegend (g, { "light", "lamp meter (per block)", "gain reduction (right)" },
                           { style::print, style::print.withMultipliedAlpha (0.45f), style::print }, { false, false, true });
    }

    void drawAliasing (juce::Graphics& g, juce::Rectangle<float> bounds, const Measurements& m)
    {
        // A linear scale up to 24 kHz, half of the 48 kHz named in the title, with ticks every 3
        // kHz.
        auto x = linearAxis (0.0, 24000.0, "frequency (Hz)", 3000.0);
        x.label = frequencyLabel;
        PlotFrame frame (bounds, "Aliasing: 15 kHz at -6 dBFS, 48 kHz", x, linearAxis (-180.0, 10.0, "level (dBFS)", 20.0));
        frame.drawBackground (g);

        juce::StringArray names;
        std::vector<double> xs, ys;
        for (size_t i = 0; i < m.aliasing.size(); ++i)
        {
            const auto& spectrum = m.aliasing[i];
            // xs and ys are reused for each spectrum; peaksPerColumn clears them first.
            peaksPerColumn (spectrum.spectrumDb, 24000.0, frame.plotArea().getWidth(), xs, ys);
            frame.drawCurve (g, xs, ys, style::series[i], 1.1f);
            names.add (juce::String (spectrum.factor) + "x: " + decibels (spectrum.strongestAliasDb));
        }
        frame.drawLegend (g, names, style::series);
    }

    void drawFigures (juce::Graphics& g, juce::Rectangle<float> bounds, const Measurements& m)
    {
        g.setColour (style::print);
        g.setFont (style::boldFont (17.0f));
        g.drawText ("Figures", bounds.removeFromTop (28.0f).withTrimmedLeft (10.0f), juce::Justification::bottomLeft, false);
        bounds.removeFromTop (6.0f);
        g.setColour (style::plotBackground);
        g.fillRect (bounds);

        // The table area is padded, then split into two equal columns.
        auto columns = bounds.reduced (12.0f, 8.0f);
        const float columnWidth = columns.getWidth() / 2.0f;
        auto left = columns.removeFromLeft (columnWidth);
        auto right = columns;

        // Each call takes one row off the top of the area it is given, which is passed by
        // reference, so successive calls stack downwards. Heading rows are taller and bold, and
        // values are right-aligned 18 px in from the edge.
        const auto line = [&g] (juce::Rectangle<float>& area, const juce::String& name, const juce::String& value, bool heading = false)
        {
            auto row = area.removeFromTop (heading ? 22.0f : 17.0f);
            g.setFont (heading ? style::boldFont (14.0f) : style::font (13.5f));
            g.setColour (style::print);
            g.drawText (name, row, juce::Justification::bottomLeft, false);
            g.drawText (value, row.withTrimmedRight (18.0f), juce::Justification::bottomRight, false);
        };

        const auto& h = m.harmonics;
        line (left, "Harmonics of 1 kHz at " + juce::String (h.inputDb, 0) + " dBFS", "", true);
        for (size_t k = 0; k < h.levelsDb.size(); ++k)
            line (left, k == 0 ? juce::String ("fundamental") : "H" + juce::String ((int) k + 1), juce::String (h.levelsDb[k], 1) + " dBFS");
        line (left, "THD / THD+N", juce::String (h.thdPercent, 3) + " % / " + juce::String (h.thdPlusNoisePercent, 3) + " %");

        line (right, "Gain at 1 kHz", "", true);
        for (const auto& curve : m.response)
        {
            // The point nearest 1 kHz (the response steps hit it exactly).
            size_t nearest = 0;
            // Nearness is measured as a ratio on a log scale. Between 900 Hz and 1100 Hz, |log
            // 0.9| ≈ 0.105 and |log 1.1| ≈ 0.095, so 1100 Hz wins. Ties keep the earlier point.
            for (size_t i = 0; i < curve.frequencies.size(); ++i)
                if (std::abs (std::log (curve.frequencies[i] / 1000.0)) < std::abs (std::log (curve.frequencies[nearest] / 1000.0)))
                    nearest = i;
            // A curve without gains gets no row.
            if (! curve.gainsDb.empty())
                line (right, "input " + juce::String (curve.inputDb, 0) + " dBFS", decibels (curve.gainsDb[nearest], 2));
        }
        line (right, "Light time constants (rise 63% / fall)", "", true);
        for (size_t i = 0; i < m.bursts.size(); ++i)
            line (right, speedName (m.bursts[i], i), milliseconds (m.bursts[i].riseMs) + " / " + milliseconds (m.bursts[i].decayMs));
        line (right, "Strongest alias below 15 kHz", "", true);
        for (const auto& spectrum : m.aliasing)
            line (right, juce::String (spectrum.factor) + "x (at " + frequencyLabel (spectrum.strongestAliasHz) + ")",
                  decibels (spectrum.strongestAliasDb) + " rel. 15 kHz");
    }

    void drawHeading (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, const juce::String& settings,
                      const juce::String& version)
    {
        g.setColour (style::print);
        g.setFont (style::boldFont (30.0f));
        // Title row of 40 px. The 24 px row below it holds the version at the right, and the
        // settings at the left with 260 px kept clear, truncated with an ellipsis when too long.
        g.drawText (title, area.removeFromTop (40.0f), juce::Justification::centredLeft, true);
        g.setFont (style::font (15.0f));
        g.setColour (style::print.withAlpha (0.85f));
        auto lower = area.removeFromTop (24.0f);
        g.drawText (version, lower, juce::Justification::centredRight, false);
        g.drawText (settings, lower.withTrimmedRight (260.0f), juce::Justification::centredLeft, true);
        g.setColour (style::faintPrint);
        // A 1 px rule at the bottom of the next 10 px separates the heading from the charts.
        g.fillRect (area.removeFromTop (10.0f).removeFromBottom (1.0f));
    }
} // namespace

std::pair<double, double> burstLevelRange (const Measurements& measurements)
{
    // 72 dB on 12 dB lines, the top at least 12 dB above the loudest frame so that the
    // trace stays clear of the frame's edge and of the legend along it.
    constexpr double step = 12.0, span = 72.0, headroom = 12.0;
    // Starts at -infinity so any frame's level replaces it.
    double loudest = -std::numeric_limits<double>::infinity();
    for (const auto& trace : measurements.bursts)
        for (const auto level : trace.envelopeDb)
            loudest = std::max (loudest, (double) level);
    const double high = levelAxisTop (loudest, headroom, step);
    // The span below the top is fixed, so a top of -12 gives -84 to -12.
    return { high - span, high };
}

juce::Image drawSheet (const SheetHeading& heading, const Measurements& measurements)
{
    // The image is cleared on creation and then filled with the background colour.
    juce::Image image (juce::Image::RGB, sheetWidth, sheetHeight, true);
    juce::Graphics g (image);
    g.fillAll (style::background);

    auto area = juce::Rectangle<float> (0.0f, 0.0f, (float) sheetWidth, (float) sheetHeight).reduced (margin);
    drawHeading (g, area.removeFromTop (headerHeight), "Vesk Q84D  " + heading.title, heading.settings, heading.version);

    // Two columns share one gap and three rows share two. For example, 1600 × 1200 less the
    // margins and header leaves 1560 × 1076, giving panels of 772 × 348.
    const float panelWidth = (area.getWidth() - gap) / 2.0f;
    const float panelHeight = (area.getHeight() - 2.0f * gap) / 3.0f;
    // A panel's origin is offset by whole panel sizes plus gaps, counted from the area's top-left
    // corner.
    const auto panel = [&] (int column, int row)
    {
        return juce::Rectangle<float> (area.getX() + (float) column * (panelWidth + gap), area.getY() + (float) row * (panelHeight + gap),
                                       panelWidth, panelHeight);
    };

    // Left column: response, transfer, time. Right column: harmonics, aliasing, figures.
    drawResponse (g, panel (0, 0), measurements);
    drawHarmonics (g, panel (1, 0), measurements);
    drawTransfer (g, panel (0, 1), measurements);
    drawAliasing (g, panel (1, 1), measurements);
    drawTime (g, panel (0, 2), measurements);
    drawFigures (g, panel (1, 2), measurements);
    return image;
}

juce::Rectangle<int> indexSize (int entries)
{
    // Division rounded up, with at least one row. For example, 13 entries in 6 columns need 3
    // rows, giving 1840 × 740 px.
    const int rows = std::max (1, (entries + indexColumns - 1) / indexColumns);
    return { 0, 0, indexColumns * indexCellWidth + 2 * (int) margin, indexHeaderHeight + rows * indexCellHeight + (int) margin };
}

juce::Image drawIndex (const juce::String& title, const juce::String& version, const std::vector<IndexEntry>& entries)
{
    const auto size = indexSize ((int) entries.size());
    juce::Image image (juce::Image::RGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (style::background);

    // The heading names the first entry's input level; with no entries it shows 0.
    const auto level = entries.empty() ? 0.0 : entries.front().response.inputDb;
    drawHeading (g, juce::Rectangle<float> (margin, margin, (float) size.getWidth() - 2.0f * margin, headerHeight), title,
                 "frequency response at " + juce::String (level, 0) + " dBFS; THD of 1 kHz at -12 dBFS", version);

    // One gain scale for every cell, so that the presets compare at a glance.
    std::vector<double> all;
    for (const auto& entry : entries)
        all.insert (all.end(), entry.response.gainsDb.begin(), entry.response.gainsDb.end());
    // A coarser 6 dB step than the sheet's, still at least 12 dB wide.
    const auto [low, high] = rangeAround (all, 6.0, 12.0);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        // Cells fill row by row, so entry 7 lands in column 1, row 1.
        const auto column = (int) i % indexColumns, row = (int) i / indexColumns;
        const juce::Rectangle<float> cell (margin + (float) (column * indexCellWidth), (float) (indexHeaderHeight + row * indexCellHeight),
                                           (float) indexCellWidth, (float) indexCellHeight);
        auto x = frequencyAxis();
        x.title = "Hz";
        // Only three ticks fit in the small cells.
        x.ticks = { 100.0, 1000.0, 10000.0 };
        PlotFrame frame (cell.reduced (4.0f), juce::String ((int) i) + "  " + entry.name, x, linearAxis (low, high, "dB", 6.0));
        frame.drawBackground (g);
        frame.drawCurve (g, entry.response.frequencies, entry.response.gainsDb, style::series[0], 1.8f);
        frame.drawNote (g, { "THD " + juce::String (entry.thdPercent, 2) + " %" });
    }
    return image;
}
} // namespace analyze
