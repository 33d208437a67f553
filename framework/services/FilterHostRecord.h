// The filter host interface as hosts pass it: the plug-in parameter record and
// the records it points to, declared from the published binary layout (4-byte
// packing on 32-bit and 64-bit Windows). A platform interface, kept with the
// framework that reads it: shared by the framework, the plug-in host layer, the
// standalone shell (which fills a record of its own) and the test host.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)

// Defines the binary contract between a filter host and a plug-in: one large parameter record,
// plus the callback tables and smaller records reached through its pointers. Control passes by a
// 16-bit selector, and data passes by both sides reading and writing the same record. Nothing here
// runs except one constant helper, so correctness rests on field order, field width and packing.
// The checks at the end stop the build when one of the tested offsets or sizes moves.
typedef uint8_t Boolean;
typedef int16_t OSErr;
// Signed 16.16 fixed point, with the whole part in the high 16 bits: a resolution of 72 is stored
// as 72 * 65536 = 4718592.
typedef int32_t Fixed;
typedef uint32_t OSType;
// A pointer to a pointer: the first dereference gives the block's address and the second its
// bytes, so code that keeps the Handle need not keep the block address.
typedef char** Handle;
typedef void* BufferID;
typedef OSType DescriptorKeyID;
typedef OSType DescType;
typedef DescriptorKeyID* DescriptorKeyIDArray;
typedef void* PIWriteDescriptor;
typedef void* PIReadDescriptor;
typedef unsigned char Str255[256];  // length byte, then up to 255 characters

// Four-character code as the host spells it ('8BIM' = 0x3842494D).
constexpr OSType MakeOSType(char a, char b, char c, char d) {
  // Going through uint8_t first keeps a negative char from sign-extending: 0xE9 would otherwise
  // widen to 0xFFFFFFE9 and set the bits of the characters before it. Widening to OSType before
  // the shift keeps the top character out of an int's sign bit.
  return (OSType(uint8_t(a)) << 24) | (OSType(uint8_t(b)) << 16) | (OSType(uint8_t(c)) << 8) | OSType(uint8_t(d));
}

enum FilterSelector : int16_t {
  filterSelectorAbout = 0,
  filterSelectorParameters = 1,
  filterSelectorPrepare = 2,
  filterSelectorStart = 3,
  filterSelectorContinue = 4,
  filterSelectorFinish = 5,
};

// Vertical comes first, so {10, 20} means v = 10 and h = 20, the reverse of the usual x, y order.
struct Point16 {
  int16_t v, h;
};
// The signed 16-bit edges stop at 32767. Coordinates beyond that need the VRect fields of
// BigDocumentStruct.
struct Rect16 {
  int16_t top, left, bottom, right;
};
struct VPoint {
  int32_t v, h;
};
struct VRect {
  int32_t top, left, bottom, right;
};
struct RGBColor {
  uint16_t red, green, blue;
};

// Declared ahead because the callback types below take pointers to these records before their
// definitions appear.
struct PSPixelMap;
struct ColorServicesInfo;

// The callback types name no calling convention, so on 32-bit Windows they take the compiler's
// default, and both sides of a call must agree on it.
typedef Boolean (*TestAbortProc)(void);
typedef void (*ProgressProc)(int32_t done, int32_t total);
typedef void (*HostProc)(int16_t selector, intptr_t* data);
typedef void (*ProcessEventProc)(void* event);
typedef OSErr (*DisplayPixelsProc)(const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol,
                                   void* platformContext);
typedef OSErr (*AdvanceStateProc)(void);
typedef OSErr (*ColorServicesProc)(ColorServicesInfo* info);
// Two outputs let one signature serve both plain values, as a pointer-sized integer, and
// variable-length data, as a Handle. SetPropertyProc takes the same pair by value.
typedef OSErr (*GetPropertyProc)(OSType signature, OSType key, int32_t index, intptr_t* simpleProperty,
                                 Handle* complexProperty);
typedef OSErr (*SetPropertyProc)(OSType signature, OSType key, int32_t index, intptr_t simpleProperty,
                                 Handle complexProperty);

// A buffer is allocated, locked to obtain its address, unlocked, then freed by its BufferID. The
// ID is not itself an address to read through. Sizes are int32_t, so a single request cannot
// exceed 2147483647 bytes.
struct BufferProcs {
  int16_t bufferProcsVersion;  // 2
  int16_t numBufferProcs;      // 5
  OSErr (*allocateProc)(int32_t size, BufferID* bufferID);
  void* (*lockProc)(BufferID bufferID, Boolean moveHigh);
  void (*unlockProc)(BufferID bufferID);
  void (*freeProc)(BufferID bufferID);
  int32_t (*spaceProc)(void);
};

// The two 16-bit header fields fill four bytes, and packing puts the first pointer right after
// them, even on 64-bit. Natural alignment there would move it to offset 8 and shift each later
// slot.
struct HandleProcs {
  int16_t handleProcsVersion;  // 1
  int16_t numHandleProcs;      // 8
  Handle (*newProc)(int32_t size);
  void (*disposeProc)(Handle h);
  int32_t (*getSizeProc)(Handle h);
  OSErr (*setSizeProc)(Handle h, int32_t size);
  void* (*lockProc)(Handle h, Boolean moveHigh);
  void (*unlockProc)(Handle h);
  void (*recoverSpaceProc)(int32_t size);
  void (*disposeRegularHandleProc)(Handle h);
};

struct PropertyProcs {
  int16_t propertyProcsVersion;
  int16_t numPropertyProcs;
  GetPropertyProc getPropertyProc;
  SetPropertyProc setPropertyProc;
};

// Writing runs open, put calls, close; closing hands the finished descriptor back through
// newDescriptor.
struct WriteDescriptorProcs {
  int16_t writeDescriptorProcsVersion;
  int16_t numWriteDescriptorProcs;  // 16
  PIWriteDescriptor (*openWriteDescriptorProc)(void);
  OSErr (*closeWriteDescriptorProc)(PIWriteDescriptor, Handle* newDescriptor);
  OSErr (*putIntegerProc)(PIWriteDescriptor, DescriptorKeyID key, int32_t value);
  // Slots typed void* hold their place in the table and need a cast to a function type before a
  // call. Removing one would shift those after it: putStringProc is slot 13 counting from 0, so it
  // sits at 4 + 13 * 8 = 108 on 64-bit.
  void* putFloatProc;
  void* putUnitFloatProc;
  void* putBooleanProc;
  void* putTextProc;
  void* putAliasProc;
  void* putEnumeratedProc;
  void* putClassProc;
  void* putSimpleReferenceProc;
  void* putObjectProc;
  void* putCountProc;
  OSErr (*putStringProc)(PIWriteDescriptor, DescriptorKeyID key, const unsigned char* value);
  void* putScopedClassProc;
  void* putScopedObjectProc;
};

// Reading runs open, then getKeyProc until it returns zero, then close. The type reported with
// each key tells the reader which getter fits its value.
struct ReadDescriptorProcs {
  int16_t readDescriptorProcsVersion;
  int16_t numReadDescriptorProcs;  // 18
  PIReadDescriptor (*openReadDescriptorProc)(Handle descriptor, DescriptorKeyIDArray keys);
  OSErr (*closeReadDescriptorProc)(PIReadDescriptor);
  Boolean (*getKeyProc)(PIReadDescriptor, DescriptorKeyID* key, DescType* type, int32_t* flags);
  OSErr (*getIntegerProc)(PIReadDescriptor, int32_t* value);
  void* getFloatProc;
  void* getUnitFloatProc;
  void* getBooleanProc;
  void* getTextProc;
  void* getAliasProc;
  void* getEnumeratedProc;
  void* getClassProc;
  void* getSimpleReferenceProc;
  void* getObjectProc;
  void* getCountProc;
  // The destination must be a full 256-byte Str255, since the length byte can announce up to 255
  // characters.
  OSErr (*getStringProc)(PIReadDescriptor, Str255* value);
  void* getPinnedIntegerProc;
  void* getPinnedFloatProc;
  void* getPinnedUnitFloatProc;
};

enum PlayRecordInfo : int16_t {
  plugInDialogOptional = 0,
  plugInDialogRequired = 1,
  plugInDialogSilent = 2,
};

// Three 16-bit fields end at byte 6, so two bytes of padding precede descriptor at offset 8.
struct PIDescriptorParameters {
  int16_t descriptorParametersVersion;
  int16_t playInfo;
  int16_t recordInfo;
  Handle descriptor;
  WriteDescriptorProcs* writeDescriptorProcs;
  ReadDescriptorProcs* readDescriptorProcs;
};

// Carries 32-bit counterparts of the 16-bit sizes, rectangles and points in FilterRecord. A width
// of 40000, for example, fits here but not in an int16_t.
struct BigDocumentStruct {
  int32_t PluginUsing32BitCoordinates;
  VPoint imageSize32;
  VRect filterRect32;
  VRect inRect32;
  VRect outRect32;
  VRect maskRect32;
  VPoint floatCoord32;
  VPoint wholeSize32;
};

struct PlatformData {
  intptr_t hwnd;  // the host's window
};

// The about selector comes with this record instead of a FilterRecord. platformData is at offset 0
// here but at 160 + 7 * P there, so the selector must be checked before the pointer is cast.
struct AboutRecord {
  void* platformData;
  void* sSPBasic;
  void* plugInRef;
  char reserved[244];
};

// Field order is part of the interface: inserting, removing or resizing a field moves what
// follows. With 4-byte packing, pointers on 64-bit can lie at offsets that are not multiples of 8,
// as abortProc does at 4.
struct FilterRecord {
  int32_t serialNumber;
  TestAbortProc abortProc;
  ProgressProc progressProc;
  Handle parameters;
  Point16 imageSize;
  int16_t planes;
  Rect16 filterRect;
  RGBColor background;
  RGBColor foreground;
  int32_t maxSpace;
  int32_t bufferSpace;
  // The plug-in asks for an area and a plane range, and the host answers with the data pointer and
  // row stride. Both plane bounds are inclusive, so 0 to 2 means three planes.
  Rect16 inRect;
  int16_t inLoPlane;
  int16_t inHiPlane;
  Rect16 outRect;
  int16_t outLoPlane;
  int16_t outHiPlane;
  void* inData;
  int32_t inRowBytes;
  void* outData;
  int32_t outRowBytes;
  Boolean isFloating;
  Boolean haveMask;
  Boolean autoMask;
  Rect16 maskRect;
  void* maskData;
  int32_t maskRowBytes;
  uint8_t backColor[4];
  uint8_t foreColor[4];
  OSType hostSig;
  HostProc hostProc;
  int16_t imageMode;
  Fixed imageHRes;
  Fixed imageVRes;
  Point16 floatCoord;
  Point16 wholeSize;
  Fixed monitor[10];  // gamma, red x/y, green x/y, blue x/y, white x/y, ambient
  void* platformData;  // PlatformData*
  BufferProcs* bufferProcs;
  void* resourceProcs;
  ProcessEventProc processEvent;
  DisplayPixelsProc displayPixels;
  HandleProcs* handleProcs;
  Boolean supportsDummyChannels;
  Boolean supportsAlternateLayouts;
  int16_t wantLayout;
  int16_t filterCase;
  int16_t dummyPlaneValue;
  void* premiereHook;
  AdvanceStateProc advanceState;
  Boolean supportsAbsolute;
  Boolean wantsAbsolute;
  GetPropertyProc getPropertyObsolete;
  Boolean cannotUndo;
  Boolean supportsPadding;
  int16_t inputPadding;
  int16_t outputPadding;
  int16_t maskPadding;
  uint8_t samplingSupport;
  uint8_t reservedByte;
  Fixed inputRate;
  Fixed maskRate;
  ColorServicesProc colorServices;
  int16_t inLayerPlanes, inTransparencyMask, inLayerMasks, inInvertedLayerMasks, inNonLayerPlanes;
  int16_t outLayerPlanes, outTransparencyMask, outLayerMasks, outInvertedLayerMasks, outNonLayerPlanes;
  int16_t absLayerPlanes, absTransparencyMask, absLayerMasks, absInvertedLayerMasks, absNonLayerPlanes;
  int16_t inPreDummyPlanes, inPostDummyPlanes, outPreDummyPlanes, outPostDummyPlanes;
  // Steps between neighbouring samples, in bytes. A sample lies at inData + row * inRowBytes +
  // column * inColumnBytes + plane * inPlaneBytes, with row, column and plane counted from the
  // start of the delivered area.
  int32_t inColumnBytes;
  int32_t inPlaneBytes;
  int32_t outColumnBytes;
  int32_t outPlaneBytes;
  void* imageServicesProcs;
  PropertyProcs* propertyProcs;
  int16_t inTileHeight, inTileWidth;
  Point16 inTileOrigin;
  int16_t absTileHeight, absTileWidth;
  Point16 absTileOrigin;
  int16_t outTileHeight, outTileWidth;
  Point16 outTileOrigin;
  int16_t maskTileHeight, maskTileWidth;
  Point16 maskTileOrigin;
  PIDescriptorParameters* descriptorParameters;
  // Text stored here needs its length byte first: "Hi" is the bytes 2, 'H', 'i'.
  Str255* errorString;
  void* channelPortProcs;
  void* documentInfo;
  void* sSPBasic;
  void* plugInRef;
  int32_t depth;
  Handle iCCprofileData;
  int32_t iCCprofileSize;
  int32_t canUseICCProfiles;
  int32_t hasImageScrap;
  BigDocumentStruct* bigDocumentData;
  void* input3DScene;
  void* output3DScene;
  Boolean createNewLayer;
  Handle iCCWorkingProfileData;
  int32_t iCCWorkingProfileSize;
  // Wide counterparts of bufferSpace and maxSpace, whose int32_t type cannot express more than
  // 2147483647 bytes.
  int64_t bufferSpace64;
  int64_t maxSpace64;
  // A host passes reserved bytes after this; the plug-in reads none of them.
};

// What displayPixels draws from: 8-bit samples at baseAddr, addressed by
// rowBytes, colBytes and planeBytes, over the rectangle bounds.
struct PSPixelMask {
  PSPixelMask* next;
  void* maskData;
  int32_t rowBytes;
  int32_t colBytes;
  int32_t maskDescription;  // 0 simple, 1 black matte, 2 grey matte, 3 white matte
};

// Separate strides let one record describe interleaved or planar samples. Packed RGB has colBytes
// 3 and planeBytes 1; planar data has colBytes 1 and planeBytes equal to the size of a whole
// plane.
struct PSPixelMap {
  int32_t version;  // 1 without overlays, 2 with them
  VRect bounds;
  int32_t imageMode;  // the host's mode numbers (3 RGB, 1 greyscale, ...)
  int32_t rowBytes;
  int32_t colBytes;
  int32_t planeBytes;
  void* baseAddr;
  PSPixelMask* mat;
  PSPixelMask* masks;
  int32_t maskPhaseRow;
  int32_t maskPhaseCol;
  void* pixelOverlays;
  uint32_t colorManagementOptions;
};

enum ColorServicesSelector : int16_t {
  plugIncolorServicesChooseColor = 0,
  plugIncolorServicesConvertColor = 1,
  plugIncolorServicesSamplePoint = 2,
  plugIncolorServicesGetSpecialColor = 3,
};

// The signed base type keeps -1 intact in the 16-bit space fields; read as unsigned it would
// become 65535.
enum ColorServicesSpace : int16_t {
  plugIncolorServicesChosenSpace = -1,
  plugIncolorServicesRGBSpace = 0,
  plugIncolorServicesHSBSpace = 1,
  plugIncolorServicesCMYKSpace = 2,
  plugIncolorServicesLabSpace = 3,
  plugIncolorServicesGraySpace = 4,
  plugIncolorServicesHSLSpace = 5,
  plugIncolorServicesXYZSpace = 6,
};

// Its size depends on pointer width, 20 + 4 * P, giving 36 bytes on 32-bit and 52 on 64-bit, so
// infoSize should come from sizeof and not from a constant.
struct ColorServicesInfo {
  int32_t infoSize;  // sizeof(ColorServicesInfo), set by the caller
  int16_t selector;
  int16_t sourceSpace;
  int16_t resultSpace;
  Boolean resultGamutInfoValid;
  Boolean resultInGamut;
  void* reservedSourceSpaceInfo;
  void* reservedResultSpaceInfo;
  int16_t colorComponents[4];
  void* reserved;
  // The selector decides which member is meaningful. On 64-bit, specialColorID covers four of the
  // union's eight bytes, so setting it leaves the other four as they were.
  union {
    Str255* pickerPrompt;
    Point16* globalSamplePoint;
    int32_t specialColorID;  // 0 foreground, 1 background
  } selectorParameter;
};

#pragma pack(pop)

// Offsets that follow from the published field order under 4-byte packing.
namespace filter_host_layout {
// Writing offsets in terms of P lets one set of checks cover both builds: imageSize at 4 + 3 * P
// is 16 on 32-bit and 28 on 64-bit.
constexpr size_t P = sizeof(void*);
static_assert(sizeof(Point16) == 4 && sizeof(Rect16) == 8 && sizeof(RGBColor) == 6);
static_assert(sizeof(VRect) == 16 && sizeof(BigDocumentStruct) == 4 + 8 + 4 * 16 + 8 + 8);
static_assert(offsetof(FilterRecord, abortProc) == 4);
static_assert(offsetof(FilterRecord, parameters) == 4 + 2 * P);
static_assert(offsetof(FilterRecord, imageSize) == 4 + 3 * P);
static_assert(offsetof(FilterRecord, filterRect) == 10 + 3 * P);
static_assert(offsetof(FilterRecord, background) == 18 + 3 * P);
// foreground ends at 30 + 3 * P, and the int32_t then skips two padding bytes to reach 32 + 3 * P.
static_assert(offsetof(FilterRecord, maxSpace) == 32 + 3 * P);
static_assert(offsetof(FilterRecord, inRect) == 40 + 3 * P);
static_assert(offsetof(FilterRecord, outRect) == 52 + 3 * P);
static_assert(offsetof(FilterRecord, inData) == 64 + 3 * P);
static_assert(offsetof(FilterRecord, outRowBytes) == 68 + 5 * P);
static_assert(offsetof(FilterRecord, isFloating) == 72 + 5 * P);
static_assert(offsetof(FilterRecord, maskRect) == 76 + 5 * P);
static_assert(offsetof(FilterRecord, backColor) == 88 + 6 * P);
static_assert(offsetof(FilterRecord, hostSig) == 96 + 6 * P);
static_assert(offsetof(FilterRecord, imageMode) == 100 + 7 * P);
static_assert(offsetof(FilterRecord, imageHRes) == 104 + 7 * P);
static_assert(offsetof(FilterRecord, monitor) == 120 + 7 * P);
static_assert(offsetof(FilterRecord, platformData) == 160 + 7 * P);
static_assert(offsetof(FilterRecord, handleProcs) == 160 + 12 * P);
static_assert(offsetof(FilterRecord, filterCase) == 164 + 13 * P);
static_assert(offsetof(FilterRecord, advanceState) == 168 + 14 * P);
static_assert(offsetof(FilterRecord, getPropertyObsolete) == 172 + 15 * P);
static_assert(offsetof(FilterRecord, inputPadding) == 174 + 16 * P);
static_assert(offsetof(FilterRecord, samplingSupport) == 180 + 16 * P);
static_assert(offsetof(FilterRecord, inputRate) == 184 + 16 * P);
static_assert(offsetof(FilterRecord, colorServices) == 192 + 16 * P);
static_assert(offsetof(FilterRecord, inLayerPlanes) == 192 + 17 * P);
// The 19 plane counts take 38 bytes from 192 + 17 * P, and two bytes of padding bring the next
// int32_t to 232 + 17 * P.
static_assert(offsetof(FilterRecord, inColumnBytes) == 232 + 17 * P);
static_assert(offsetof(FilterRecord, imageServicesProcs) == 248 + 17 * P);
static_assert(offsetof(FilterRecord, inTileHeight) == 248 + 19 * P);
static_assert(offsetof(FilterRecord, descriptorParameters) == 280 + 19 * P);
static_assert(offsetof(FilterRecord, depth) == 280 + 25 * P);
static_assert(offsetof(FilterRecord, iCCprofileData) == 284 + 25 * P);
static_assert(offsetof(FilterRecord, bigDocumentData) == 296 + 26 * P);
static_assert(offsetof(FilterRecord, createNewLayer) == 296 + 29 * P);
static_assert(offsetof(FilterRecord, iCCWorkingProfileData) == 300 + 29 * P);
static_assert(offsetof(FilterRecord, bufferSpace64) == 304 + 30 * P);
static_assert(offsetof(FilterRecord, maxSpace64) == 312 + 30 * P);
static_assert(offsetof(BufferProcs, allocateProc) == 4);
static_assert(offsetof(HandleProcs, newProc) == 4 && sizeof(HandleProcs) == 4 + 8 * P);
static_assert(offsetof(PIDescriptorParameters, descriptor) == 8);
static_assert(offsetof(PSPixelMap, bounds) == 4 && offsetof(PSPixelMap, baseAddr) == 36);
static_assert(offsetof(PSPixelMap, mat) == 36 + P && offsetof(PSPixelMap, maskPhaseRow) == 36 + 3 * P);
static_assert(offsetof(PSPixelMap, pixelOverlays) == 44 + 3 * P);
static_assert(offsetof(PSPixelMask, rowBytes) == 2 * P && sizeof(PSPixelMask) == 12 + 2 * P);
static_assert(offsetof(ColorServicesInfo, reservedSourceSpaceInfo) == 12);
static_assert(offsetof(ColorServicesInfo, colorComponents) == 12 + 2 * P);
static_assert(offsetof(ColorServicesInfo, selectorParameter) == 20 + 3 * P);
// Ties the slot counts to the tables: adding or dropping a slot changes the size by P and fails
// here.
static_assert(sizeof(WriteDescriptorProcs) == 4 + 16 * P && sizeof(ReadDescriptorProcs) == 4 + 18 * P);
}  // namespace filter_host_layout
