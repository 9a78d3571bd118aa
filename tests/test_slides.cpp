// Slide player timing and picture placement.
#include <gtest/gtest.h>

#include "ui/slides.h"

TEST(Slides, FadeTimeline) {
    struct Case {
        int slide;
        float t;
        int shown;
        float cover;
    } cases[] = {
        {0, 0.0f, 0, 1.0f},   // the first slide fades in from black
        {0, 0.25f, 0, 0.5f},
        {0, 3.0f, 0, 0.0f},   // clamped: fully visible
        {3, 0.25f, 2, 0.5f},  // the previous slide fades out under a half cover
        {3, 0.5f, 3, 1.0f},   // the new slide starts under a full cover
        {3, 0.75f, 3, 0.5f},
        {3, 1.0f, 3, 0.0f},   // fully visible one second after the advance
        {3, 20.0f, 3, 0.0f},
    };
    for (const Case& c : cases) {
        SlideView v = slide_view(c.slide, c.t);
        EXPECT_EQ(v.shown, c.shown) << "slide " << c.slide << " t " << c.t;
        EXPECT_FLOAT_EQ(v.cover, c.cover) << "slide " << c.slide << " t " << c.t;
    }
}

TEST(Slides, PictureCoversWindowWidthCentred) {
    Rectangle wide = slide_picture_rect({1920, 1080}, 1600, 900);
    EXPECT_FLOAT_EQ(wide.y, 0);
    EXPECT_FLOAT_EQ(wide.height, 1080);
    EXPECT_FLOAT_EQ(wide.width, 1920);

    Rectangle tall = slide_picture_rect({1920, 1080}, 1600, 1200);
    EXPECT_FLOAT_EQ(tall.height, 1440);
    EXPECT_FLOAT_EQ(tall.y, -180); // overflows equally above and below
}
