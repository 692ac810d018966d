/*
 * Turns DirectX result codes into fixed English text and keeps the latest failure as one formatted
 * message in static storage. A caller such as r3d_Enumerate hands r3d_SetError its own name, a
 * short message and a code; r3d_SetError looks the code up through r3d_ErrorText and writes all
 * three parts into errorBuffer. r3d_GetErrorText hands out that same buffer, so a reader sees
 * whichever failure was formatted last. The lookup table is constant, which leaves errorBuffer as
 * the only state that changes here.
 */
#include "render3d/ErrorText.h"

#include <array>
#include <cstdio>

namespace {

// Starts zeroed, so r3d_GetErrorText yields an empty string before any failure. As a static array
// it needs no allocation at the moment of a failure, which matters when the failure is a lack of
// memory, and its address stays the same for the whole run.
char errorBuffer[kR3dErrorBufferSize] = {};

// One row of the lookup table. Both members are compile-time constants, so the table can be
// constexpr and is ready before any start-up code runs, even for a call from another file's static
// initializer.
struct CodeText {
    // Unsigned because failure codes have the top bit set: 0x80004005 does not fit a signed 32-bit
    // int.
    std::uint32_t code;
    // Points at constant text that lives for the whole run. A row owns nothing, so two rows may
    // share one text.
    const char* text;
};

// DirectDraw and Direct3D codes are 0x88760000 + n.
constexpr std::uint32_t Dd(std::uint32_t n) {
    // Takes the decimal number: Dd(700) is 0x88760000 + 0x2BC = 0x887602BC. The largest number
    // used below is 793 (0x319), so the sum never carries into the upper half.
    return 0x88760000u + n;
}

// Used for both 0x8007000E and Dd(380), so running out of memory reads the same whether the code
// is a generic COM one or DirectDraw's own. An edit here changes both messages.
constexpr const char kOutOfMemory[] =
    "DirectDraw does not have enough memory to perform the operation.";

// The rows ascend by code, but the lookup does not depend on it, because it compares row after
// row; the order just makes a code easier to find and a duplicate easier to notice. Each code must
// appear once, since a second row for it would never be reached. The array takes its size from
// this list, so adding or removing a row also means changing the count asserted below.
constexpr CodeText kCodeTexts[] = {
    {0, ""},
    // Generic COM codes.
    {0x80004001u, "Action not supported."},
    {0x80004005u, "Generic failure."},
    {0x8007000Eu, kOutOfMemory},
    {0x80070057u, "One or more of the parameters passed to the function are incorrect."},
    // DirectDraw.
    {Dd(5), "This object is already initialized."},
    {Dd(10), "This surface can not be attached to the requested surface."},
    {Dd(20), "This surface can not be detached from the requested surface."},
    {Dd(40), "Support is currently not available."},
    {Dd(55), "An exception was encountered while performing the requested operation."},
    {Dd(90), "Height of rectangle provided is not a multiple of reqd alignment."},
    {Dd(95), "Unable to match primary surface creation request with existing primary surface."},
    {Dd(100), "One or more of the caps bits passed to the callback are incorrect."},
    {Dd(110), "DirectDraw does not support the provided cliplist."},
    {Dd(120), "DirectDraw does not support the requested mode."},
    {Dd(130), "DirectDraw received a pointer that was an invalid DIRECTDRAW object."},
    {Dd(145), "The pixel format was invalid as specified."},
    {Dd(150), "Rectangle provided was invalid."},
    {Dd(160), "Operation could not be carried out because one or more surfaces are locked."},
    {Dd(170), "There is no 3D present."},
    {Dd(180),
     "Operation could not be carried out because there is no alpha accleration hardware "
     "present or available."},
    {Dd(205), "No cliplist available."},
    {Dd(210),
     "Operation could not be carried out because there is no color conversion hardware "
     "present or available."},
    {Dd(212),
     "Create function called without DirectDraw object method SetCooperativeLevel being "
     "called."},
    {Dd(215), "Surface doesn't currently have a color key."},
    {Dd(220),
     "Operation could not be carried out because there is no hardware support of the "
     "destination color key."},
    {Dd(225),
     "Operation requires the application to have exclusive mode but the application does "
     "not have exclusive mode."},
    {Dd(230), "Flipping visible surfaces is not supported."},
    {Dd(240), "There is no GDI present."},
    {Dd(250),
     "Operation could not be carried out because there is no hardware present or "
     "available."},
    {Dd(255), "Requested item was not found."},
    {Dd(260),
     "Operation could not be carried out because there is no overlay hardware present or "
     "available."},
    {Dd(280),
     "Operation could not be carried out because there is no appropriate raster op hardware "
     "present or available."},
    {Dd(290),
     "Operation could not be carried out because there is no rotation hardware present or "
     "available."},
    {Dd(310),
     "Operation could not be carried out because there is no hardware support for "
     "stretching."},
    {Dd(316),
     "DirectDrawSurface is not in 4 bit color palette and the requested operation requires "
     "4 bit color palette."},
    {Dd(317),
     "DirectDrawSurface is not in 4 bit color index palette and the requested operation "
     "requires 4 bit color index palette."},
    {Dd(320),
     "DirectDrawSurface is not in 8 bit color mode and the requested operation requires 8 "
     "bit color."},
    {Dd(330),
     "Operation could not be carried out because there is no texture mapping hardware "
     "present or available."},
    {Dd(335),
     "Operation could not be carried out because there is no hardware support for vertical "
     "blank synchronized operations."},
    {Dd(340),
     "Operation could not be carried out because there is no hardware support for zbuffer "
     "blitting."},
    {Dd(350),
     "Overlay surfaces could not be z layered based on their BltOrder because the hardware "
     "does not support z layering of overlays."},
    {Dd(360), "The hardware needed for the requested operation has already been allocated."},
    {Dd(380), kOutOfMemory},
    {Dd(382), "The hardware does not support clipped overlays."},
    {Dd(384), "Can only have one color key active at one time for overlays."},
    {Dd(387),
     "Access to this palette is being refused because the palette is already locked by "
     "another thread."},
    {Dd(400), "No source color key specified for this operation."},
    {Dd(410), "This surface is already attached to the surface it is being attached to."},
    {Dd(420),
     "This surface is already a dependency of the surface it is being made a dependency "
     "of."},
    {Dd(430),
     "Access to this surface is being refused because the surface is already locked by "
     "another thread."},
    {Dd(440), "Access to the surface is being refused because the surface is obscured."},
    {Dd(450),
     "Access to this surface is being refused because the surface memory is gone. The "
     "DirectDrawSurface object representing this surface should have Restore called on "
     "it."},
    {Dd(460), "The requested surface is not attached."},
    {Dd(470), "Height requested by DirectDraw is too large."},
    {Dd(480),
     "Size requested by DirectDraw is too large, although the individual height and width "
     "are OK."},
    {Dd(490), "Width requested by DirectDraw is too large."},
    {Dd(510), "Pixel format requested is unsupported by DirectDraw."},
    {Dd(520), "Bitmask in the pixel format requested is unsupported by DirectDraw."},
    {Dd(537), "Vertical blank is in progress."},
    {Dd(540),
     "Informs DirectDraw that the previous Blt which is transfering information to or from "
     "this Surface is incomplete."},
    {Dd(560), "Rectangle provided was not horizontally aligned on required boundary."},
    {Dd(561), "The GUID passed to DirectDrawCreate is not a valid DirectDraw driver identifier."},
    {Dd(562),
     "A DirectDraw object representing this driver has already been created for this "
     "process."},
    {Dd(563),
     "A hardware only DirectDraw object creation was attempted but the driver did not "
     "support any hardware."},
    {Dd(564), "This process already has created a primary surface."},
    {Dd(565), "Software emulation not available."},
    {Dd(566), "Region passed to Clipper::GetClipList is too small."},
    {Dd(567),
     "An attempt was made to set a clip list for a clipper object that is already "
     "monitoring an hwnd."},
    {Dd(568), "No clipper object attached to surface object."},
    {Dd(569),
     "Clipper notification requires an HWND or no HWND has previously been set as the "
     "CooperativeLevel HWND."},
    {Dd(570),
     "HWND used by DirectDraw CooperativeLevel has been subclassed, this prevents DirectDraw "
     "from restoring state."},
    {Dd(571),
     "The CooperativeLevel HWND has already been set. It can not be reset while the process "
     "has surfaces or palettes created."},
    {Dd(572), "No palette object attached to this surface."},
    {Dd(573), "No hardware support for 16 or 256 color palettes."},
    {Dd(574), "A clipper object is attached to the source surface passed into a BltFast call."},
    {Dd(575), "No blitter hardware present."},
    {Dd(576), "No DirectDraw raster operation (ROP) hardware present."},
    {Dd(577), "GetOverlayPosition was called on a hidden overlay."},
    {Dd(578),
     "GetOverlayPosition was called on an overlay that UpdateOverlay has never been called "
     "on to establish a destination."},
    {Dd(579),
     "The position of the overlay on the destination is no longer legal for that "
     "destination."},
    {Dd(580), "An overlay member was called for a non-overlay surface."},
    {Dd(581),
     "An attempt was made to set the cooperative level when it was already set to "
     "exclusive."},
    {Dd(582), "An attempt has been made to flip a surface that is not flippable."},
    {Dd(583), "Can't duplicate primary and 3D surfaces, or surfaces that are implicitly created."},
    {Dd(584),
     "Surface was not locked. An attempt to unlock a surface that was not locked at all, or "
     "by this process, has been attempted."},
    {Dd(585),
     "Windows can not create any more DCs, or a DC was requested for a palette-indexed "
     "surface when the surface had no palette and the display mode was not palette-indexed."},
    {Dd(586), "No DC was ever created for this surface."},
    {Dd(587), "This surface can not be restored because it was created in a different mode."},
    {Dd(588), "This surface can not be restored because it is an implicitly created surface."},
    {Dd(589), "The surface being used is not a palette-based surface."},
    // Direct3D immediate mode: the identifier written out.
    {Dd(700), "D3DERR_BADMAJORVERSION"},
    {Dd(701), "D3DERR_BADMINORVERSION"},
    {Dd(710), "D3DERR_EXECUTE_CREATE_FAILED"},
    {Dd(711), "D3DERR_EXECUTE_DESTROY_FAILED"},
    {Dd(712), "D3DERR_EXECUTE_LOCK_FAILED"},
    {Dd(713), "D3DERR_EXECUTE_UNLOCK_FAILED"},
    {Dd(714), "D3DERR_EXECUTE_LOCKED"},
    {Dd(715), "D3DERR_EXECUTE_NOT_LOCKED"},
    {Dd(716), "D3DERR_EXECUTE_FAILED"},
    {Dd(717), "D3DERR_EXECUTE_CLIPPED_FAILED"},
    {Dd(720), "D3DERR_TEXTURE_NO_SUPPORT"},
    {Dd(721), "D3DERR_TEXTURE_CREATE_FAILED"},
    {Dd(722), "D3DERR_TEXTURE_DESTROY_FAILED"},
    {Dd(723), "D3DERR_TEXTURE_LOCK_FAILED"},
    {Dd(724), "D3DERR_TEXTURE_UNLOCK_FAILED"},
    {Dd(725), "D3DERR_TEXTURE_LOAD_FAILED"},
    {Dd(727), "D3DERR_TEXTURE_LOCKED"},
    {Dd(728), "D3DERR_TEXTURE_NOT_LOCKED"},
    {Dd(730), "D3DERR_MATRIX_CREATE_FAILED"},
    {Dd(731), "D3DERR_MATRIX_DESTROY_FAILED"},
    {Dd(732), "D3DERR_MATRIX_SETDATA_FAILED"},
    {Dd(734), "D3DERR_SETVIEWPORTDATA_FAILED"},
    {Dd(740), "D3DERR_MATERIAL_CREATE_FAILED"},
    {Dd(741), "D3DERR_MATERIAL_DESTROY_FAILED"},
    {Dd(742), "D3DERR_MATERIAL_SETDATA_FAILED"},
    {Dd(750), "D3DERR_LIGHT_SET_FAILED"},
    // Direct3D retained mode.
    {Dd(781), "D3DRMERR_BADOBJECT"},
    {Dd(782), "D3DRMERR_BADTYPE"},
    {Dd(783), "D3DRMERR_BADALLOC"},
    {Dd(784), "D3DRMERR_FACEUSED"},
    {Dd(785), "D3DRMERR_NOTFOUND"},
    {Dd(786), "D3DRMERR_NOTDONEYET"},
    {Dd(787), "The file was not found."},
    {Dd(788), "D3DRMERR_BADFILE"},
    {Dd(789), "D3DRMERR_BADDEVICE"},
    {Dd(790), "D3DRMERR_BADVALUE"},
    {Dd(791), "D3DRMERR_BADMAJORVERSION"},
    {Dd(792), "D3DRMERR_BADMINORVERSION"},
    {Dd(793), "D3DRMERR_UNABLETOEXECUTE"},
};

// Stops the build when a row is added or lost without this number being changed too, so an
// accidental deletion in the long list shows up at once. It checks the count only, not the codes
// or their texts.
static_assert(std::size(kCodeTexts) == 130);

}  // namespace

// A null function or message becomes an empty line, because %s must not receive a null pointer;
// r3d_ErrorText returns a string for every code and needs no such guard. For example,
// "r3d_Enumerate", "Fatal Error" and 0x80004005 give those two lines followed by "Generic
// failure.", while code 0 leaves the third line empty. Neither string may point into errorBuffer,
// so text from r3d_GetErrorText has to be copied before it is passed back in, as snprintf does not
// allow its source and target to overlap.
void r3d_SetError(const char* function, const char* message, std::uint32_t code) {
    // snprintf bounds the text to the buffer and cuts anything longer.
    std::snprintf(errorBuffer, sizeof errorBuffer, "%s\n%s\n%s\n", function ? function : "",
                  message ? message : "", r3d_ErrorText(code));
}

// Returns the live buffer and not a copy: the next r3d_SetError changes the text behind a pointer
// fetched earlier, so a caller that wants to keep a message must copy it. Text being present does
// not mean that the latest call failed; only that call's return value tells.
const char* r3d_GetErrorText() {
    return errorBuffer;
}

// Searches the table from the top and returns the matching row's text, or the general one after
// all 130 rows have failed. The result is constant storage in either case: it stays valid for the
// whole run, is never null and must not be freed. The function touches no changing state, so it
// can be called at any time without disturbing the stored message.
const char* r3d_ErrorText(std::uint32_t code) {
    for (const CodeText& entry : kCodeTexts) {
        // The whole 32-bit value has to match. Dd(5) is found as 0x88760005, while a bare 5 is
        // not, so callers pass the result code as they received it, without masking off its upper
        // half.
        if (entry.code == code)
            return entry.text;
    }
    // Reached for gaps in the numbering, such as Dd(726) between 725 and 727, and also for success
    // codes other than 0, such as 1. The text does not contain the number, so a caller that needs
    // to know which code it was must report it separately, for example in the message given to
    // r3d_SetError.
    return "Unrecognized error value.";
}
