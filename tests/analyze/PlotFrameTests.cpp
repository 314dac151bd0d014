// The sheets' axes, chosen from the data.

#include "PlotFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (PlotFrameAxes, aLevelAxisLeavesRoomAboveTheLoudestTrace)
{
    struct
    {
        double largestDb;
        double top;
    } const cases[] = {
        { 0.0, 12.0 }, // a burst at -6 dBFS that the default gain brings to full scale
        { -0.1, 12.0 },
        { 0.1, 18.0 }, // less than 12 dB below 12 would run under the legend
        { -20.0, -6.0 },
        { -200.0, -48.0 },
        { -std::numeric_limits<double>::infinity(), -48.0 },
        { std::numeric_limits<double>::quiet_NaN(), -48.0 },
    };
    for (const auto& c : cases)
    {
        const auto top = analyze::levelAxisTop (c.largestDb, 12.0, 6.0);
        EXPECT_EQ (top, c.top) << c.largestDb;
        if (std::isfinite (c.largestDb) && c.largestDb > -60.0)
        {
            EXPECT_GE (top - c.largestDb, 12.0) << c.largestDb;
        }
    }
}
