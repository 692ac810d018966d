/*
 * Checks four screens for two things at once: that deactivating a screen gives video memory back
 * and reactivating it takes exactly the same amount again, and that the two frames drawn after the
 * rebuild match, pixel for pixel, the two drawn before it.
 */
#include "ScreenTestFixture.h"

namespace {

using namespace screentest;

class ScreenSurfacesTest : public ScreenFixture {};

// Deactivation releases a screen's surfaces and activation rebuilds the same picture; an
// activation without a deactivation before it keeps the memory as it was.
TEST_F(ScreenSurfacesTest, ActivationRebuildsThePictureWithoutLeaking) {
    std::filesystem::create_directories("texts/eng");
    testsupport::WriteFile("texts/eng/Credits_eng.txt", "Made by the dwarves\n");
    StartAtMenu();
    Screen* const screens[] = {&TheMenuScreen, &TheOptionScreen, &TheCreditsScreen,
                               &TheTitleScreen};
    for (Screen* screen : screens) {
        SCOPED_TRACE(screen->GetName());
        SwitchToScreen(screen, 0);
        // The counter is zeroed before both captures, and each capture follows two frames, so a
        // difference between the pictures cannot come from where the counter stood.
        MenuMoveCounter = 0;
        Frames(2);
        const std::vector<std::uint16_t> shown(BackBuffer->Pixels().begin(),
                                               BackBuffer->Pixels().end());
        std::uint32_t total = 0, freeBefore = 0, freeAfter = 0;
        GetVideoDevice()->GetAvailableVidMem(&total, &freeBefore);
        // The screen is already active here, so a second set of surfaces would show as less free
        // memory.
        SetScreenActive(1);
        GetVideoDevice()->GetAvailableVidMem(&total, &freeAfter);
        EXPECT_EQ(freeAfter, freeBefore);
        SetScreenActive(0);
        GetVideoDevice()->GetAvailableVidMem(&total, &freeAfter);
        EXPECT_GT(freeAfter, freeBefore);
        SetScreenActive(1);
        GetVideoDevice()->GetAvailableVidMem(&total, &freeAfter);
        EXPECT_EQ(freeAfter, freeBefore);
        MenuMoveCounter = 0;
        Frames(2);
        const std::vector<std::uint16_t> again(BackBuffer->Pixels().begin(),
                                               BackBuffer->Pixels().end());
        EXPECT_TRUE(shown == again);
    }
}

}  // namespace
