/*
 * Runs a visit to the shop, where the player spends score on up to six randomly picked offers. On
 * entry OnDisplay picks the offers, and the InitSurface call that Show and Back make after it
 * loads their pictures by name, so that order matters. Run then draws each frame and moves through
 * walking in, choosing and walking out. A purchase changes GameState or the hero's belt slots,
 * marks the offer as no longer valid and repaints the shelf into the background picture, which Run
 * copies to the back buffer every frame.
 */
#include "game/screens/ShopScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Engine/BlockText.h"
#include "Engine/DataFile.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Input.h"
#include "Engine/Log.h"
#include "Engine/Random.h"
#include "Engine/SoundBank.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "game/Creature.h"
#include "game/Deadline.h"
#include "game/DefinitionText.h"
#include "game/GameState.h"
#include "game/GameTick.h"
#include "game/Items.h"
#include "game/Panel.h"
#include "game/screens/GameScreen.h"
#include "game/screens/MachineScreen.h"
#include "game/screens/MenuScreen.h"
#include "game/screens/ScreenManager.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

ShopScreen TheShopScreen;

// Positions of the cursor entries, set by OnDisplay. Entries 1 to kShopOffers belong to the
// offers, so offer i stands at entry i + 1; the first and last entries are the machine and the
// exit.
int ShopEntryX[kShopEntries] = {};
int ShopEntryY[kShopEntries] = {};
int ShopAskCounter = 0;
int ShopWaveCounter = 0;
// Frames spent choosing since the last move or choice; it holds back both the input and the
// arrow's animation in Run.
int ShopSelectDelay = 0;

namespace {

// The transparent colour of the keyed pictures: full red and blue without green in 5-6-5 pixels.
constexpr std::uint16_t kMagenta = 0xF81F;
constexpr int kFloor = 497;  // the feet of the keeper and the hero
constexpr std::uint32_t kTitleColour = 0xFF8F00;
constexpr const char* kAsks[3] = {"Ask1", "Ask2", "Ask3"};
// Draws after which the offers of a visit are taken in file order instead: the generator
// cannot then keep a place empty for ever.
constexpr int kMaxDraws = 10000;

bool SameName(const char* a, const char* b) {
    return platform::EqualsNoCase(a, b);
}

// Only the belt items, the extra life and the three episode items can be bought by name.
bool IsBeltItem(const char* key) {
    for (const char* item : {"Ring1", "Ring2", "Ring3", "Ring4", "Ring5", "ItemPin", "ItemBowl"})
        if (SameName(key, item))
            return true;
    return false;
}

void LoadKeyed(const char* path, Surface** out) {
    if (LoadSurface(path, out, 0) && *out)
        SetSurfaceColorKey(*out, kMagenta);
}

// Places a frame by its bottom edge, so frames of different heights keep their feet on the floor:
// one 120 pixels high is drawn at y 377.
void BlitFrame(const AnimationSet& set, const AnimationState& state, int x) {
    Surface* sheet = nullptr;
    platform::Rect rect;
    set.GetFrame(state, &sheet, &rect);
    if (sheet && BackBuffer)
        BackBuffer->BltFast(x, kFloor - (rect.bottom - rect.top), *sheet, &rect, true);
}

// Every text twice: black one pixel right and down, then in its colour.
void ShadowText(int x, int y, std::uint32_t colour, const char16_t* text) {
    FontZepplin.PrintfW(x + 1, y + 1, 0, u"%s", text);
    FontZepplin.PrintfW(x, y, colour, u"%s", text);
}

}  // namespace

int ShopScreen::OnDisplay(Screen* previous, int) {
    // Only the game screen's music is saved, and before the shop's own starts. Coming back from
    // the machine screen leaves the saved status as it was, ready for Leave.
    if (previous == &TheGameScreen)
        FXSavePlayStatus(&savedMusic);
    FXPlayMusic("Shop", 1, 1);
    const std::uint32_t now = platform::TimeMs();
    // The first wave sounds at once, whatever the clock shows.
    nextWaveTime = now - 1;
    // The machine screen is a side trip within one visit: the offers, what was already sold, the
    // cursor and the hero's place all stay as they were.
    if (previous == &TheMachineScreen)
        return 1;
    walkState = kShopWalkIn;
    heroX = 690;
    // The keeper first speaks 2000 to 4999 ms after the visit begins.
    nextAskTime = now + 2000 + static_cast<std::uint32_t>(Rand() % 3000);
    PickShopOffers();
    cursor = 0;
    // The offers stand 110 pixels apart from x 70, the same spacing DrawShelf uses for the
    // pictures; the two must be changed together.
    constexpr int xs[kShopEntries] = {40, 70, 180, 290, 400, 510, 620, 680};
    constexpr int ys[kShopEntries] = {300, 100, 100, 100, 100, 100, 100, 300};
    std::memcpy(ShopEntryX, xs, sizeof xs);
    std::memcpy(ShopEntryY, ys, sizeof ys);
    return 1;
}

// Rebuilds the product list from the file on each new visit, because the parser filters by the
// current hero. When the file cannot be loaded the list from before is kept.
void ShopScreen::LoadShopProducts() {
    const DataFilePtr file(LoadDataFile("Shop\\Shop.ini"));
    if (!file)
        return;
    for (ShopProduct& product : products) product = ShopProduct{};
    productCount = 0;
    for (const char* pos = blocktext::FindKey("PRODUCT", file.get(), nullptr); pos;) {
        char key[sizeof ShopProduct::key];
        blocktext::ReadLineValue(pos, key, 1);
        const char* open = nullptr;
        const char* end = nullptr;
        const bool hasBlock = deftext::RecordBlock(pos, &open, &end);
        if (productCount < kShopProducts)
            ParseShopProduct(key, pos);
        else
            LogPrint("Shop: product '%s' left out, the shop holds %d\n", key, kShopProducts);
        // The search goes on behind the record's block, so nothing inside it is taken for another
        // product; without a block it goes on from the key itself.
        pos = blocktext::FindKey("PRODUCT", hasBlock ? end : pos, nullptr);
    }
}

// Fills a local record and adds it to the list only at the very end, so each early return leaves
// the product out without a trace in the list.
void ShopScreen::ParseShopProduct(const char* key, const char* position) {
    if (productCount >= kShopProducts)
        return;
    ShopProduct p{};
    deftext::CopyCut(p.key, key);
    const std::u16string_view name = [&] {
        char16_t wide[sizeof p.key];
        WidenString(p.key, wide);
        const char16_t* text = GameTexts.Get(wide);
        return std::u16string_view(text ? text : u"");
    }();
    const std::size_t n = std::min(name.size(), std::size(p.displayName) - 1);
    for (std::size_t i = 0; i < n; ++i) p.displayName[i] = name[i];
    // Only the first space becomes a line break, so a name of three words has one word on its
    // first line and two on the second.
    for (std::size_t i = 0; i < n; ++i) {
        if (p.displayName[i] == u' ') {
            p.displayName[i] = u'\n';
            break;
        }
    }
    // Holds when the record gives no QUANTITY.
    p.quantity = 1;
    bool hasEvent = false;

    const char* open = nullptr;
    const char* end = nullptr;
    if (deftext::RecordBlock(position, &open, &end)) {
        char record[blocktext::kMaxKeyword + 1];
        for (const char* at = blocktext::NextKey(open, end, record); at;
             at = blocktext::NextKey(at, end, record)) {
            char value[256];
            blocktext::ReadLineValue(at, value, 1);
            if (SameName(record, "IMAGE")) {
                deftext::CopyCut(p.image, value);
            } else if (SameName(record, "PRICE")) {
                p.price = static_cast<std::uint16_t>(deftext::ParseInt(value));
            } else if (SameName(record, "TIME")) {
                p.time = deftext::ParseInt(value);
            } else if (SameName(record, "QUANTITY")) {
                p.quantity = static_cast<std::uint16_t>(deftext::ParseInt(value));
            } else if (SameName(record, "WHO_CAN_BUY")) {
                // 0 admits both heroes, 1 or 2 only the hero of that type, and another value
                // nobody: with hero 1, a value of 2 drops the whole product. The field then keeps
                // the current hero's type, not the value read.
                const auto who = static_cast<std::uint16_t>(deftext::ParseInt(value));
                const int hero = GameState.heroType;
                if (who != 0 && !((hero == 1 || hero == 2) && hero == who))
                    return;
                p.whoCanBuy = static_cast<std::uint16_t>(hero);
            } else if (SameName(record, "BUY_EVENT")) {
                char words[3][64] = {};
                // "AddWeapon, Axe, 3" gives the weapon name Axe and level 3. A weapon needs its
                // name to count as an event; an item does not, since BuyProduct recognises items
                // by the product key.
                const int count = deftext::SplitWords(value, ", \t", words);
                if (count >= 1 && SameName(words[0], "AddWeapon")) {
                    p.eventKind = kShopAddWeapon;
                    hasEvent = count >= 2;
                    if (count >= 2)
                        deftext::CopyCut(p.eventName, words[1]);
                    if (count >= 3)
                        p.eventLevel = deftext::ParseInt(words[2]);
                } else if (count >= 1 && SameName(words[0], "AddItem")) {
                    p.eventKind = kShopAddItem;
                    hasEvent = true;
                    if (count >= 2)
                        deftext::CopyCut(p.eventName, words[1]);
                }
            }
        }
    }
    // Without an event the product would sell an empty weapon name for gold.
    if (!hasEvent) {
        LogPrint("Shop: product '%s' has no BUY_EVENT and is left out\n", p.key);
        return;
    }
    p.valid = 1;
    products[productCount++] = p;
}

// Tells whether a product may take the next place when the first filled offers are set. Map,
// compass and pendant are refused once owned, and a key already on offer is refused again. With
// filled 0 only the first two tests apply.
bool ShopScreen::Acceptable(const ShopProduct& product, int filled) const {
    if (!product.valid)
        return false;
    if ((GameState.hasMap && SameName(product.key, "ItemMap")) ||
        (GameState.hasCompass && SameName(product.key, "ItemCompass")) ||
        (GameState.hasPendant && SameName(product.key, "ItemPendant")))
        return false;
    for (int i = 0; i < filled; ++i)
        if (SameName(offers[i].key, product.key))
            return false;
    return true;
}

void ShopScreen::PickShopOffers() {
    LoadShopProducts();
    // Show and Back release the surfaces of the screen being left, so the offers overwritten here
    // own no pictures any more.
    for (ShopProduct& offer : offers) offer = ShopProduct{};
    // The distinct acceptable products: with fewer than six, only that many places are
    // filled and the others show the empty shelf.
    int distinct = 0;
    for (int k = 0; k < productCount; ++k) {
        bool repeated = false;
        for (int j = 0; j < k && !repeated; ++j)
            repeated = products[j].valid && SameName(products[j].key, products[k].key);
        // Counts a key at its first appearance only: the keys A, B, A give 2.
        distinct += !repeated && Acceptable(products[k], 0);
    }
    const int places = std::min(distinct, kShopOffers);
    for (int n = 0; n < places; ++n) {
        int chosen = -1;
        for (int draw = 0; draw < kMaxDraws && chosen < 0; ++draw) {
            // The remainder is defined because a place to fill means there is at least one
            // product.
            const int k = Rand() % productCount;
            if (Acceptable(products[k], n))
                chosen = k;
        }
        for (int k = 0; k < productCount && chosen < 0; ++k)
            if (Acceptable(products[k], n))
                chosen = k;
        // A product was certainly found: n is below the number of distinct acceptable keys, so at
        // least one of them is not on offer yet, and the pass in file order meets it if the draws
        // did not.
        offers[n] = products[chosen];
        offers[n].picture = nullptr;
    }
}

int ShopScreen::InitSurface() {
    // Reactivating the window calls this again in the middle of a visit, so whatever is still
    // loaded goes first.
    ReleaseSurface();
    LoadSurface("Pics\\Shop2.jpg", &background, 0);
    Surface* board = nullptr;
    LoadKeyed("Shop\\board.bmp", &board);
    if (board && background)
        background->BltFast(0, 50, *board, nullptr, true);
    ::ReleaseSurface(board);
    // The copy is taken after the board is drawn in and before DrawShelf adds pictures, names and
    // prices, so it holds no trace of any offer.
    DXCreateSurface(800, 600, &cleanSurface, SurfacePlainCaps);
    if (cleanSurface && background)
        cleanSurface->BltFast(0, 0, *background, nullptr, false);

    character.Load("Creatures\\Vivarus\\", "Creatures\\Vivarus\\Creature.ini");
    character.Advance(characterAnim, "Stay");
    // Hero type 1 uses the first folder, any other value the second.
    const char* folder = GameState.heroType == 1 ? "Creatures\\Dwarf1\\" : "Creatures\\Dwarf2\\";
    char path[64];
    std::snprintf(path, sizeof path, "%sInShop.ini", folder);
    heroSet.Load(folder, path);
    // Starts with the walk even if the hero already stands choosing; Run then asks for "Stay" in
    // its first frame.
    heroSet.Advance(heroAnim, "Go1");

    LoadKeyed("Shop\\Shelf.bmp", &shelfPicture);
    // Sold offers are loaded too; DrawShelf decides by valid which picture to show.
    for (ShopProduct& offer : offers) {
        if (!offer.image[0])
            continue;
        std::snprintf(path, sizeof path, "Shop\\%s.bmp", offer.image);
        LoadKeyed(path, &offer.picture);
    }
    DrawShelf();
    return 1;
}

// The leading :: selects the global function; the plain name would mean this method. The offers
// keep their image names, from which InitSurface can load the pictures again.
int ShopScreen::ReleaseSurface() {
    ::ReleaseSurface(background);
    ::ReleaseSurface(cleanSurface);
    ::ReleaseSurface(shelfPicture);
    for (ShopProduct& offer : offers) ::ReleaseSurface(offer.picture);
    character.Reset();
    heroSet.Reset();
    return 1;
}

void ShopScreen::DrawShelf() {
    if (!background)
        return;
    if (cleanSurface) {
        const platform::Rect below{0, 50, 800, 600};
        background->BltFast(0, 0, *cleanSurface, &below, false);
    }
    for (int i = 0; i < kShopOffers; ++i) {
        // A sold or unfilled place shows the empty shelf. A valid offer whose picture failed to
        // load shows only its name and price.
        Surface* picture = offers[i].valid ? offers[i].picture : shelfPicture;
        if (picture)
            background->BltFast(70 + 110 * i, 100, *picture, nullptr, true);
    }
    SurfaceText text(background, FontZepplin, kWholeScreen);
    if (!text)
        return;
    FontZepplin.SetSize(30);
    const char16_t* title = GameTexts.Get(u"ShopTitle");
    // Measured after SetSize, as the width depends on the font size. A title 200 pixels wide
    // starts at x 290, ten left of centre.
    const int width = FontZepplin.GetTextWidth(u"%s", title);
    ShadowText((800 - width) / 2 - 10, 60, kTitleColour, title);
    for (int j = 0; j < kShopOffers; ++j) {
        if (!offers[j].valid)
            continue;
        // Offer 0 uses entry 1 at (70, 100): its price is drawn at (80, 190) and its name below
        // that at (80, 225).
        const int x = ShopEntryX[j + 1] + 10;
        const int y = ShopEntryY[j + 1];
        FontZepplin.SetSize(18);
        ShadowText(x, y + 125, 0xFFFFFF, offers[j].displayName);
        FontZepplin.SetSize(20);
        char16_t price[16];
        FormatW(price, u"%d", static_cast<int>(offers[j].price));
        ShadowText(x, y + 90, 0xFFFFFF, price);
    }
    FontZepplin.SetSize(20);
    ShadowText(ShopEntryX[kShopEntryMachine], ShopEntryY[kShopEntryMachine], kTitleColour,
               GameTexts.Get(u"ShopGame"));
    ShadowText(ShopEntryX[kShopEntryExit], ShopEntryY[kShopEntryExit], kTitleColour,
               GameTexts.Get(u"ShopExit"));
}

void ShopScreen::BuyProduct(int offer) {
    if (offer < 0 || offer >= kShopOffers)
        return;
    ShopProduct& o = offers[offer];
    // The score is the money; a price equal to it can still be paid.
    if (!o.valid || o.price > GameState.score)
        return;
    Creature* hero = HeroCreature;
    bool bought = false;
    if (o.eventKind == kShopAddItem) {
        if (IsBeltItem(o.key) && hero) {
            // An item already in a slot is renewed there; only otherwise is the first slot of
            // level 0 taken. With neither, nothing is bought.
            auto& slots = hero->weapons.slots;
            BeltSlot* target = nullptr;
            for (BeltSlot& slot : slots)
                if (!target && SameName(slot.name, o.key))
                    target = &slot;
            for (BeltSlot& slot : slots)
                if (!target && slot.level == 0)
                    target = &slot;
            if (target) {
                // A TIME of 30 gives a charge of 1800. The product is formed in 64 bits and then
                // clamped, so a huge TIME cannot overflow.
                target->isItem = 1;
                deftext::CopyCut(target->name, o.key);
                // The charge counts frames; an item worn already starts again from full.
                target->ammo = static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(std::int64_t{o.time} * 60, INT32_MIN, INT32_MAX));
                target->level = 1;
                bought = true;
            }
        } else if (SameName(o.key, "ItemLife")) {
            ++GameState.lives;
            bought = true;
        } else if (SameName(o.key, "ItemCompass")) {
            GameState.hasCompass = 1;
            bought = true;
        } else if (SameName(o.key, "ItemMap")) {
            GameState.hasMap = 1;
            bought = true;
        } else if (SameName(o.key, "ItemPendant")) {
            GameState.hasPendant = 1;
            bought = true;
        }
    } else if (o.eventName[0] && hero) {
        // A weapon already carried gets the quantity added to its ammunition, 20 and 10 making 30;
        // a new one needs a free slot.
        auto& slots = hero->weapons.slots;
        BeltSlot* target = nullptr;
        for (BeltSlot& slot : slots)
            if (!target && SameName(slot.name, o.eventName))
                target = &slot;
        if (target) {
            target->ammo = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                std::int64_t{target->ammo} + o.quantity, INT32_MIN, INT32_MAX));
            bought = true;
        } else {
            // Slot 0 holds the hero's own weapon.
            for (std::size_t i = 1; i < slots.size() && !target; ++i)
                if (slots[i].level == 0)
                    target = &slots[i];
            if (target) {
                deftext::CopyCut(target->name, o.eventName);
                // A level above 0 marks the slot as taken for later purchases.
                target->level = 1;
                target->ammo = o.quantity;
                target->isItem = 0;
                bought = true;
            }
        }
    }
    // Payment follows success only: with no free slot the score and the offer stay untouched. The
    // price check above keeps the score from falling below zero.
    if (bought) {
        o.valid = 0;
        GameState.score -= o.price;
        FXPlaySound("Shop.Cash", 100, 50);
    }
    if (hero)
        hero->hp = hero->maxHp;
    DrawShelf();
}

// Draws an item's "GO" animation at a fixed place. The caller owns the state. Without animate it
// is held at the first frame with its clock restarted, so the motion later begins from the start.
// An unknown item draws nothing.
void DrawItemArrow(const char* item, AnimationState& state, bool animate, int x, int y) {
    ItemDef* arrow = FindItemDef(item);
    if (!arrow)
        return;
    AnimationSet& set = arrow->animation;
    if (animate) {
        set.Advance(state, "GO");
    } else {
        state.animation = set.FindAnimation("GO");
        state.frame = 0;
        state.startTime = platform::TimeMs();
    }
    Surface* sheet = nullptr;
    platform::Rect rect;
    set.GetFrame(state, &sheet, &rect);
    if (sheet && BackBuffer)
        BackBuffer->BltFast(x, y, *sheet, &rect, true);
}

// The music is restored before Back, because Back already runs the next screen's OnDisplay.
void ShopScreen::Leave() {
    FXRestorePlayStatus(&savedMusic);
    Back(0);
}

int ShopScreen::Run() {
    const std::uint32_t now = platform::TimeMs();
    if (TimePassed(now, nextWaveTime) && walkState != kShopWalkOut) {
        // Volume and pan are drawn in separate statements since C++ leaves the evaluation order of
        // arguments open; this keeps the sequence of random numbers fixed.
        const int volume = 80 + Rand() % 20;
        const int pan = Rand() % 100;
        FXPlaySound("Shop.Wave", volume, pan);
        nextWaveTime = now + 1500 + static_cast<std::uint32_t>(Rand() % 6000);
        // The counter runs on across visits, so gulls join every third wave overall, not the third
        // of each visit.
        if (++ShopWaveCounter % 3 == 0) {
            const int gullsVolume = 80 + Rand() % 20;
            const int gullsPan = Rand() % 100;
            FXPlaySound("Shop.Gulls", gullsVolume, gullsPan);
        }
    }
    if (background && BackBuffer)
        BackBuffer->BltFast(0, 0, *background, nullptr, false);

    character.Advance(characterAnim, nullptr);
    BlitFrame(character, characterAnim, 400);
    // A due call waits for the keeper's animation to reach frame 0, so the current one is not cut
    // off halfway.
    if (TimePassed(now, nextAskTime) && characterAnim.frame == 0) {
        nextAskTime = now + 2000 + static_cast<std::uint32_t>(Rand() % 3000);
        ++ShopAskCounter;
        // The counter is raised first, so the calls start with "Ask2", then "Ask3", then "Ask1".
        character.Advance(characterAnim, kAsks[ShopAskCounter % 3]);
    }

    DrawHud(BackBuffer);

    heroSet.Advance(heroAnim, nullptr);
    BlitFrame(heroSet, heroAnim, heroX);

    switch (walkState) {
        case kShopWalkIn:
            // Two pixels per frame from 690: after 116 frames the hero is at 458 and choosing
            // begins.
            heroX -= 2;
            if (heroX < 460) {
                walkState = kShopChoosing;
                heroSet.Advance(heroAnim, "Stay");
            }
            break;
        case kShopWalkOut:
            heroX += 2;
            if (heroX > 800) {
                // Back has released this screen's surfaces by now, so the frame ends here.
                Leave();
                return 1;
            }
            break;
        case kShopChoosing: {
            heroSet.Advance(heroAnim, "Stay");
            const bool offer = cursor >= 1 && cursor <= kShopOffers;
            // The arrow sits 150 below an offer's position and 20 below the other two entries. It
            // stands still until more than 20 frames have passed since the last input.
            DrawItemArrow("ArrowUp", arrowAnim, ShopSelectDelay > 20, ShopEntryX[cursor],
                          ShopEntryY[cursor] + (offer ? 150 : 20));
            // Input counts again in the tenth frame after a move or choice, so a held key steps
            // once every ten frames. The cursor wraps at both ends.
            if (++ShopSelectDelay > 9) {
                if (GameActions::ActionRight()) {
                    cursor = cursor == kShopEntries - 1 ? 0 : cursor + 1;
                    ShopSelectDelay = 0;
                }
                if (GameActions::ActionLeft()) {
                    cursor = cursor == 0 ? kShopEntries - 1 : cursor - 1;
                    ShopSelectDelay = 0;
                }
                if (GameActions::ActionFire() || GameActions::ActionJump() ||
                    KeyPressed[kKeyEnter]) {
                    ShopSelectDelay = 0;
                    if (cursor == kShopEntryMachine) {
                        SwitchToScreen(&TheMachineScreen, 0);
                        return 1;
                    }
                    if (cursor == kShopEntryExit) {
                        walkState = kShopWalkOut;
                        heroSet.Advance(heroAnim, "GO1");
                    } else {
                        // Cursor entry 1 is offer 0.
                        BuyProduct(cursor - 1);
                    }
                }
            }
            break;
        }
        default:
            break;
    }

    // Escape leaves at once from any walking state, without the walk out, but not in the first ten
    // frames after the screen is shown.
    if (FramesShown > 10 && KeyPressed[kKeyEscape])
        Leave();
    return 1;
}
