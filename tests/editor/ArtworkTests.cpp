/*
 * Checks that panel and logo recolouring produce, pixel for pixel, what an independent restatement
 * of their formulas predicts, and that the embedded artwork loads and is recoloured by the right
 * rule. PanelColumn repeats the data-sheet constants next to a reference to the code's own
 * recolour table. expectedPanelPixel and expectedLogoPixel recompute each pixel from those
 * constants, and storedInImage passes the result through the same premultiplied storage the real
 * image uses, so comparisons can be exact. The embedded-artwork tests skip when the build carries
 * none, compare loaded images with recomputed pixels at a few points, and check that loading
 * happens once and that ScopedArtworkOverride swaps artwork only while it lives.
 */
#include "editor/Artwork.h"
#include "editor/ArtworkRecolouring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vesk::editor;

namespace
{
// The pixel storage an image refers to, to tell a shared image from a copy (JUCE 8 hands it out
// as a counted pointer, JUCE 7 as a raw one).
const void* sharedPixels (const juce::Image& image)
{
    // Dereferencing and taking the address works for either pointer kind. Two images report the
    // same address only when they share one pixel buffer.
    return &*image.getPixelData();
}

// The recolouring constants as printed on the panels' data sheet, kept apart from the code's.
struct PanelColumn
{
    const char* name;
    // Reference to the code's own constants; the fields after it are the copied numbers the
    // expected pixels are computed from.
    const PanelRecolour& recolour;
    // Roles as used by expectedPanelPixel: T is the brightness below which the flat D0-D1 ramp
    // applies. M splits the A-B and B-C ramps, and S is the span of the upper one. tint is mixed
    // in by p. f1, f2, f3 and g make the positional grain, scaled by kb or kd. m, lo and hi shape
    // the lightness correction, scaled by lb or ld.
    float T;
    juce::uint32 D0, D1;
    float M, S;
    juce::uint32 A, B, C, tint;
    float p, f1, f2, f3, g, kb, kd, m, lo, hi, lb, ld;
};

// For both panels M + S is 1 (0.52 + 0.48, 0.54 + 0.46), so the upper ramp reaches C exactly at
// full brightness.
const PanelColumn bottomColumn { "bottom panel", bottomPanelRecolour, 0.13f, 0xFF040506, 0xFF1A1D21, 0.52f, 0.48f,
                                 0xFF1C1E21, 0xFF3A3D42, 0xFF5E6268, 0xFF4E545A, 0.10f, 0.011f, 0.023f, 0.0031f,
                                 0.018f, 0.72f, 0.88f, 0.22f, -0.12f, 0.12f, 0.75f, 1.05f };
const PanelColumn faceplateColumn { "faceplate", faceplateRecolour, 0.16f, 0xFF050608, 0xFF2A2E34, 0.54f, 0.46f,
                                    0xFF484C52, 0xFF8E9398, 0xFFD0D6DC, 0xFFBCC4CC, 0.16f, 0.0105f, 0.027f, 0.0022f,
                                    0.02f, 1.0f, 0.9f, 0.24f, -0.14f, 0.15f, 0.85f, 1.15f };

// Perceived brightness from squared channels whose weights sum to 1. Black gives 0, white gives 1,
// and a neutral grey of g/255 gives exactly g/255.
float hsp (juce::Colour c)
{
    const auto r = (float) c.getRed() / 255.0f;
    const auto g = (float) c.getGreen() / 255.0f;
    const auto b = (float) c.getBlue() / 255.0f;
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

// Transparent pixels become transparent black at any position. Otherwise K is perceived brightness
// and L is lightness (max + min) / 2, both capped at 1. Below T the colour comes from the D0-D1
// ramp alone, with no x or y dependence. For 0xFF121212, K = 18/255 ≈ 0.071, so the bottom panel
// takes the ramp at 0.071/0.13 ≈ 0.54 and the faceplate at 0.071/0.16 ≈ 0.44. Source alpha is
// applied last, which keeps half transparency.
juce::Colour expectedPanelPixel (juce::Colour c, int x, int y, const PanelColumn& k)
{
    const auto a = (float) c.getAlpha() / 255.0f;
    if (c.getAlpha() == 0)
        return juce::Colour (0x00000000);

    const auto K = std::min (1.0f, hsp (c));
    const auto channels = { (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() };
    const auto L = std::min (1.0f, (float) (std::max (channels) + std::min (channels)) / 2.0f / 255.0f);

    juce::Colour colour;
    if (K < k.T)
    {
        colour = juce::Colour (k.D0).interpolatedWith (juce::Colour (k.D1), std::clamp (K / k.T, 0.0f, 1.0f));
    }
    else
    {
        const auto base = K < k.M ? juce::Colour (k.A).interpolatedWith (juce::Colour (k.B), K / k.M)
                                  : juce::Colour (k.B).interpolatedWith (juce::Colour (k.C), (K - k.M) / k.S);
        colour = base.interpolatedWith (juce::Colour (k.tint), k.p);

        // Grain depends on position: a sine along x plus a sine along a slanted direction.
        // Positive values brighten and negative ones darken.
        const auto n = (std::sin ((float) x * k.f1) + std::sin ((float) x * k.f2 + (float) y * k.f3)) * k.g;
        colour = n >= 0.0f ? colour.brighter (n * k.kb) : colour.darker (-n * k.kd);

        // Pixels lighter than mid lightness are brightened and darker ones darkened, after the
        // shift is clamped to [lo, hi].
        const auto l = std::clamp ((L - 0.5f) * k.m, k.lo, k.hi);
        colour = l >= 0.0f ? colour.brighter (l * k.lb) : colour.darker (-l * k.ld);
    }
    return colour.withMultipliedAlpha (a);
}

juce::Colour expectedLogoPixel (juce::Colour c)
{
    const auto v = std::clamp ((hsp (c) - 0.24f) / 0.58f, 0.0f, 1.0f) * ((float) c.getAlpha() / 255.0f);
    if (v <= 0.0f)
        return juce::Colour (0x00000000);
    if (v >= 1.0f)
        return juce::Colour (0xFF48392B);
    return juce::Colour (0xFF48392B).withAlpha ((juce::uint8) std::lround (v * 255.0f));
}

// What a colour becomes once stored in an ARGB image (premultiplied) and read back.
juce::Colour storedInImage (juce::Colour colour)
{
    // Partly transparent colours lose precision in premultiplied storage, so expected colours take
    // the same round trip before being compared exactly with the result image.
    juce::Image image (juce::Image::ARGB, 1, 1, true);
    image.setPixelAt (0, 0, colour);
    return image.getPixelAt (0, 0);
}

struct SourcePixel
{
    const char* what;
    juce::uint32 argb;
    int x, y;
};

// All positions fit inside the 130 × 50 test image. The repeated dark and bright colours at
// different positions separate the position-free dark ramp from the grained bright path.
const SourcePixel panelPixels[] = {
    { "transparent", 0x00FFFFFF, 3, 2 },
    { "half-transparent bright", 0x80C8C8C8, 57, 9 },
    { "dark, below both thresholds", 0xFF121212, 40, 7 },
    { "the same dark at another place", 0xFF121212, 91, 33 },
    { "mid grey", 0xFF6E6A64, 17, 30 },
    { "bright", 0xFFE6E2DC, 123, 45 },
    { "bright elsewhere", 0xFFE6E2DC, 64, 12 },
};

TEST (PanelRecolouring, everyPixelFollowsTheBrushedMetalFormula)
{
    for (const auto* column : { &bottomColumn, &faceplateColumn })
    {
        // Created cleared (the final true), so unlisted pixels such as (0, 0) stay transparent.
        juce::Image source (juce::Image::ARGB, 130, 50, true);
        for (const auto& pixel : panelPixels)
            source.setPixelAt (pixel.x, pixel.y, juce::Colour (pixel.argb));

        const auto result = recolourPanelImage (source, column->recolour);
        ASSERT_EQ (result.getFormat(), juce::Image::ARGB);
        ASSERT_EQ (result.getBounds(), source.getBounds());

        for (const auto& pixel : panelPixels)
        {
            SCOPED_TRACE (std::string (column->name) + ": " + pixel.what);
            // The expected pixel starts from the colour read back from the source, not the listed
            // ARGB, so the half-transparent entry is recomputed from what premultiplied storage
            // kept.
            const auto expected = storedInImage (expectedPanelPixel (source.getPixelAt (pixel.x, pixel.y), pixel.x, pixel.y, *column));
            EXPECT_EQ (result.getPixelAt (pixel.x, pixel.y).getARGB(), expected.getARGB());
        }

        // Half transparency survives; dark screw holes are flat, with no grain.
        EXPECT_EQ (result.getPixelAt (57, 9).getAlpha(), 0x80);
        EXPECT_EQ (result.getPixelAt (40, 7), result.getPixelAt (91, 33));
        const auto darkK = hsp (juce::Colour (0xFF121212));
        // Opaque, so compared directly without the storage round trip.
        EXPECT_EQ (result.getPixelAt (40, 7),
                   juce::Colour (column->D0).interpolatedWith (juce::Colour (column->D1), darkK / column->T));
        EXPECT_EQ (result.getPixelAt (0, 0), juce::Colour (0x00000000));
    }
}

TEST (PanelRecolouring, theTwoPanelsGetDifferentMetal)
{
    const auto bright = juce::Colour (0xFFE6E2DC);
    // Same colour and position with each panel's constants: the results must differ, and the
    // bottom panel's must be darker.
    EXPECT_NE (recolourPanelPixel (bright, 10, 10, bottomPanelRecolour), recolourPanelPixel (bright, 10, 10, faceplateRecolour));
    EXPECT_LT (recolourPanelPixel (bright, 10, 10, bottomPanelRecolour).getBrightness(),
               recolourPanelPixel (bright, 10, 10, faceplateRecolour).getBrightness());
}

TEST (LogoRecolouring, lightStrokesBecomeInkAndTheDarkGroundDisappears)
{
    // The pairs straddle each threshold by one step: 61 and 62 out of 255 around 0.24, and 209 and
    // 210 around 0.82.
    const SourcePixel logoPixels[] = {
        { "HSP just below 0.24", 0xFF3D3D3D, 0, 0 },
        { "HSP just above 0.24", 0xFF3E3E3E, 1, 0 },
        { "mid grey", 0xFF969696, 2, 0 },
        { "HSP just below 0.82", 0xFFD1D1D1, 3, 0 },
        { "HSP just above 0.82", 0xFFD2D2D2, 4, 0 },
        { "half-transparent white", 0x80FFFFFF, 5, 0 },
        { "transparent white", 0x00FFFFFF, 6, 0 },
        { "black ground", 0xFF000000, 7, 0 },
    };

    // One pixel per case along a single row, cleared first.
    juce::Image source (juce::Image::ARGB, 8, 1, true);
    for (const auto& pixel : logoPixels)
        source.setPixelAt (pixel.x, pixel.y, juce::Colour (pixel.argb));

    const auto result = recolourLogoImage (source);
    ASSERT_EQ (result.getFormat(), juce::Image::ARGB);

    for (const auto& pixel : logoPixels)
    {
        SCOPED_TRACE (pixel.what);
        const auto expected = storedInImage (expectedLogoPixel (source.getPixelAt (pixel.x, pixel.y)));
        EXPECT_EQ (result.getPixelAt (pixel.x, pixel.y).getARGB(), expected.getARGB());
    }

    EXPECT_EQ (result.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (result.getPixelAt (7, 0).getAlpha(), 0);
    // Just above the upper threshold, coverage clamps to 1, giving the opaque ink colour exactly.
    EXPECT_EQ (result.getPixelAt (4, 0).getARGB(), 0xFF48392Bu);
}

TEST (Recolouring, aNullImageStaysNull)
{
    // A null input yields a null output from both recolourers.
    EXPECT_FALSE (recolourPanelImage ({}, faceplateRecolour).isValid());
    EXPECT_FALSE (recolourLogoImage ({}).isValid());
}

//==============================================================================
TEST (EmbeddedArtwork, everyResourceDecodesToItsSize)
{
    // With no embedded resources the test is skipped. Otherwise the count must match the table, so
    // an embedded name missing from the table fails.
    const auto embedded = embeddedResourceNames();
    if (embedded.isEmpty())
        GTEST_SKIP() << "this build carries no artwork";

    EXPECT_EQ (embedded.size(), (int) artworkResources().size());

    for (const auto& resource : artworkResources())
    {
        SCOPED_TRACE (resource.resourceName);
        EXPECT_TRUE (embedded.contains (resource.resourceName));

        // Each listed resource must decode to the width and height recorded in the table.
        const auto image = decodeEmbeddedResource (resource.resourceName);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), resource.width);
        EXPECT_EQ (image.getHeight(), resource.height);
    }
}

TEST (EmbeddedArtwork, loadingRecoloursThePanelsAndTheLogoWithTheirOwnRules)
{
    if (embeddedResourceNames().isEmpty())
        GTEST_SKIP() << "this build carries no artwork";

    // Must run before artwork() is read, so the images are decoded and recoloured.
    ensureAssetsLoaded();
    const auto& loaded = artwork();

    for (const auto& resource : artworkResources())
    {
        SCOPED_TRACE (resource.resourceName);
        // resource.image is a pointer to member, so one table names both the resource to decode
        // and the field that holds the loaded image.
        const auto& image = loaded.*(resource.image);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (resource.width, resource.height));
    }

    // Decoded again here, without recolouring, so the expected pixels are computed apart from the
    // loader.
    const auto bottomSource = decodeEmbeddedResource ("realistic_bottom_panel_png");
    const auto faceplateSource = decodeEmbeddedResource ("realistic_faceplate_top_png");
    const auto logoSource = decodeEmbeddedResource ("realistic_logo_png");

    // At each sample point, every loaded pixel must match the reference formula applied to the raw
    // source pixel at the same place, using that panel's own constants.
    for (const auto& [x, y] : { std::pair { 5, 5 }, std::pair { 300, 60 }, std::pair { 475, 100 }, std::pair { 900, 120 } })
    {
        EXPECT_EQ (loaded.realisticBottomPanel.getPixelAt (x, y),
                   storedInImage (expectedPanelPixel (bottomSource.getPixelAt (x, y), x, y, bottomColumn)));
        EXPECT_EQ (loaded.realisticFaceplateTop.getPixelAt (x, y),
                   storedInImage (expectedPanelPixel (faceplateSource.getPixelAt (x, y), x, y, faceplateColumn)));
        EXPECT_EQ (loaded.realisticLogo.getPixelAt (x, y), storedInImage (expectedLogoPixel (logoSource.getPixelAt (x, y))));
    }

    // Loading happens once: a second call keeps the very same images.
    const auto* pixelsBefore = sharedPixels (loaded.realisticFaceplateTop);
    // A second call must leave the pixel buffer as it was rather than decode again.
    ensureAssetsLoaded();
    EXPECT_EQ (sharedPixels (artwork().realisticFaceplateTop), pixelsBefore);
}

TEST (EmbeddedArtwork, anOverrideReplacesTheArtworkOnlyWhileItLives)
{
    ensureAssetsLoaded();
    const auto* knobBefore = sharedPixels (artwork().realisticKnobLarge);
    {
        // An empty artwork set replaces the loaded one, so any image read through artwork() inside
        // this scope is null.
        const ScopedArtworkOverride noArtwork ({});
        EXPECT_FALSE (artwork().realisticKnobLarge.isValid());
        EXPECT_FALSE (artwork().littlePhattyFilmstrip.isValid());
    }
    // Once the override is gone, the original knob image is back with the same pixel buffer.
    EXPECT_EQ (sharedPixels (artwork().realisticKnobLarge), knobBefore);
}
} // namespace
