// Ids of the pictures embedded in the band DLLs (bands.rc). Plain #defines
// because windres reads this file too.
#pragma once

#define ZQ_IDR_BAND_LOGO 200            // 19x16 PNG, the logo in the empty box
#define ZQ_IDR_BAND_SAMPLES 201         // PNG, the samples button
#define ZQ_IDR_BAND_SAMPLES_BANNER 202  // JPEG, the samples window's banner
// The six filter pictures, 16x16 PNG, by image index: all files, images,
// video, music, office documents, custom filter.
#define ZQ_IDR_BAND_FILTER_FIRST 210
#define ZQ_IDR_BAND_FILTER_COUNT 6
