// Ids of the pictures embedded in the band DLLs (bands.rc). Plain #defines
// because windres reads this file too.
#pragma once

#define ZQ_IDR_BAND_LOGO 200            // 19x16 PNG, the logo in the empty box
#define ZQ_IDR_BAND_SAMPLES 201         // PNG, the samples button
#define ZQ_IDR_BAND_SAMPLES_BANNER 202  // JPEG, the samples window's banner
// The filter pictures, 16x16 PNG; band_filters.h says which filter shows which.
#define ZQ_IDR_BAND_FILTER_ALL 210
#define ZQ_IDR_BAND_FILTER_IMAGES 211
#define ZQ_IDR_BAND_FILTER_VIDEO 212
#define ZQ_IDR_BAND_FILTER_MUSIC 213
#define ZQ_IDR_BAND_FILTER_OFFICE 214
#define ZQ_IDR_BAND_FILTER_CUSTOM 215
