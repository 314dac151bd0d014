#pragma once

// A fresh processor with settings applied the way the tools apply them, for the measurement tests.

#include "PluginProcessor.h"
#include "ProcessorSetup.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

inline std::unique_ptr<juce::AudioProcessor> processorWith (std::vector<render::ParameterSetting> settings)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    render::Options options;
    options.settings = std::move (settings);
    render::AppliedSettings applied;
    const auto result = render::applySettings (*processor, options, applied);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return processor;
}
