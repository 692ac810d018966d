#pragma once
// The shop: the hero walks in from the right and stops before the shopkeeper; an arrow
// moves over eight entries (the slot machine, six offers on a shelf and the exit). Offers
// are drawn at random from "Shop\Shop.ini" on every visit from the game and cost gold
// (GameState.score); a purchase fills a belt slot or sets an episode item. Waves and gulls
// sound in the background; the game's music is saved on entry and resumed on leaving.
#include <cstdint>

#include "Engine/AnimationSet.h"
#include "Engine/Music.h"
#include "game/screens/Screen.h"

inline constexpr int kShopProducts = 32;
inline constexpr int kShopOffers = 6;
inline constexpr int kShopEntries = 8;
// The arrow's entries: the slot machine, the six offers, the exit.
inline constexpr int kShopEntryMachine = 0;
inline constexpr int kShopEntryExit = 7;

// One product of "Shop\Shop.ini"; in an offer, valid is 0 once it has been sold.
struct ShopProduct {
    std::int32_t valid;
    std::uint16_t price;     // a PRICE above 65535 wraps
    std::uint16_t quantity;  // shots a bought weapon brings
    std::uint16_t whoCanBuy;
    char key[32];              // text key of the name; the item name of an AddItem product
    char16_t displayName[32];  // its first blank turned into a line feed
    char image[34];            // "Shop\<image>.bmp"
    std::int32_t eventKind;    // 0 AddWeapon, 1 AddItem
    char eventName[32];        // the weapon of AddWeapon
    std::int32_t eventLevel;   // read, not used
    std::int32_t time;         // charge of a belt item, seconds
    Surface* picture;          // offers only
};

inline constexpr std::int32_t kShopAddWeapon = 0;
inline constexpr std::int32_t kShopAddItem = 1;

// 0 walking in, 2 choosing, 1 walking out.
inline constexpr int kShopWalkIn = 0;
inline constexpr int kShopWalkOut = 1;
inline constexpr int kShopChoosing = 2;

class ShopScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "ShopScreen"; }
    // The shop picture with the board, its clean copy, the keeper and hero sets, the shelf
    // and offer pictures; then the shelf is drawn.
    int InitSurface() override;
    int ReleaseSurface() override;
    // From the game: saves its music and starts a visit. From the slot machine: the visit
    // goes on. The shop music plays either way.
    int OnDisplay(Screen* previous, int argument) override;
    int Run() override;

    // Reads "Shop\Shop.ini" into products; a missing file keeps the products as they are.
    void LoadShopProducts();
    // One PRODUCT record named key; position lies behind its keyword.
    void ParseShopProduct(const char* key, const char* position);
    // Reloads the products and draws six different acceptable ones; with fewer acceptable
    // products only that many places are filled, the rest stay empty (sold).
    void PickShopOffers();
    void DrawShelf();
    // Tries to buy offers[offer], offer 0..5.
    void BuyProduct(int offer);

    Surface* background = nullptr;
    Surface* cleanSurface = nullptr;
    Surface* shelfPicture = nullptr;
    AnimationSet character;
    AnimationState characterAnim{};
    std::uint32_t nextAskTime = 0;
    AnimationSet heroSet;
    AnimationState heroAnim{};
    int walkState = kShopWalkIn;
    int heroX = 690;
    MusicState savedMusic = MusicInitialState();
    ShopProduct products[kShopProducts] = {};
    int productCount = 0;
    ShopProduct offers[kShopOffers] = {};
    std::uint32_t nextWaveTime = 0;
    int cursor = 0;
    AnimationState arrowAnim{};

private:
    // Whether product may join the offers filled so far.
    bool Acceptable(const ShopProduct& product, int filled) const;
    void Leave();
};

extern ShopScreen TheShopScreen;

// The arrow of the shop and the slot machine: the animation of an item definition, running
// "GO" when animate is set, else held on its first frame; drawn at (x, y) with its key.
// Nothing without the definition.
void DrawItemArrow(const char* item, AnimationState& state, bool animate, int x, int y);

extern int ShopEntryX[kShopEntries];
extern int ShopEntryY[kShopEntries];
// The keeper's gestures, the waves played and the frames since the last input while
// choosing; counted for the whole program.
extern int ShopAskCounter;
extern int ShopWaveCounter;
extern int ShopSelectDelay;
