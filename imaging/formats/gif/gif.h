// GIF decoding (LZW, blocks, extensions, interlace), writing and the
// animated-GIF renderer.
#pragma once

#include <cstdint>

#include "core/frame.h"
#include "core/io.h"
#include "core/rgarray.h"
#include "core/thread_state.h"

namespace Rastergem {

// One per reading call; also the working record of the renderer's reading.
struct GifDecoder {
    GifDecoder();
    uint32_t code = 0;
    bool TablesOk() const { return prefix.Data() && suffix.Data() && stack.Data(); }

    uint32_t screenWidth = 0, screenHeight = 0;
    uint8_t planes[3][256] = {};  // red, green, blue
    uint32_t globalCount = 0, background = 0, aspect = 0;
    uint32_t screenPacked = 0;
    bool hasGlobal = false;
    // Graphic-control state: applies to the next image only.
    uint32_t transparentIndex = 0, transparency = 0, delay = 0;
    uint8_t userInput = 0, disposal = 0;
    uint32_t loopCount = 0;
    uint8_t ext[256] = {};
    // Code reader.
    uint8_t bits[280] = {};
    int32_t curBit = 0, lastBit = 0, lastByte = 0;
    bool done = false, fresh = false;
    // LZW state.
    int32_t codeSize = 0, minCodeSize = 0, maxCode = 0, maxCodeSize = 0, firstCode = 0, oldCode = 0, clearCode = 0,
            endCode = 0;
    bool afterClear = false;
    RGArray<uint16_t> prefix;
    RGArray<uint8_t> suffix;
    RGArray<uint8_t> stack;
    uint32_t stackFill = 0;
    CRGIO* src = nullptr;
};

// Fills the set with every image of the source; false with decoder.code set.
bool ReadMultiFrameGIFImpl(GifDecoder& decoder, CRGIO* source, GifFrameSet& set);
bool GetGIFDimsImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                    uint32_t* background, uint32_t* transparentIndex, RGBQuad* palette, uint32_t* interlaced,
                    uint32_t flags);
void* ReadGIFImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t* transparentIndex,
                  RGBQuad* palette, uint32_t flags);

uint32_t WriteGIFImpl(uint32_t& code, CRGIO* dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                      uint32_t rowStride, uint32_t background, int32_t transparentIndex, uint32_t bitsPerPixel,
                      const RGBQuad* palette, uint32_t flags);

struct GifMultiWriter {
    CRGIO* dest;
};
GifMultiWriter* InitWriteMultiframedGIFImpl(uint32_t& code, CRGIO* dest, uint32_t width, uint32_t height,
                                            uint32_t bitsPerPixel, const RGBQuad* palette, uint32_t background,
                                            int32_t transparentIndex, uint32_t loopCount, int32_t loopFlag);
bool AddGIFFrameImpl(uint32_t& code, GifMultiWriter* writer, const uint8_t* pixels, uint32_t width, uint32_t height,
                     uint32_t rowStride, uint32_t left, uint32_t top, uint32_t delay, int32_t transparentIndex,
                     uint32_t bitsPerPixel, const RGBQuad* palette, uint32_t disposal, uint32_t flags);
// Writes the trailer and frees the handle in every case.
bool DestroyMultiGIFImpl(uint32_t& code, GifMultiWriter* writer);

struct AnimatedGifRenderer {
    uint32_t loopsCompleted = 0;
    uint32_t current = 0;
    RGArray<unsigned char> canvas;
    RGArray<unsigned char> saved;
    GifFrameSet frames;
};
AnimatedGifRenderer* AnimatedGIFRenderInitImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height);
bool AnimatedGIFRenderNextFrameImpl(uint32_t& code, AnimatedGifRenderer* r, uint8_t* rgba, uint32_t* delay,
                                    uint32_t flags);

}  // namespace Rastergem
