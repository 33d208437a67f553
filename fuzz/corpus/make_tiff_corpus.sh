#!/bin/sh
# Makes the seed corpus of the tiff_read fuzz target with ImageMagick, libtiff's
# tools and exiftool (run from the repository root).
set -e
out=fuzz/corpus/tiff_read
tmp=$(mktemp -d)
mkdir -p "$out"
convert -size 24x16 gradient:red-blue -depth 8 "$tmp/rgb.tif"
convert -size 24x16 gradient: -depth 16 "$tmp/grey16.tif"
convert -size 24x16 gradient: -monochrome -depth 1 "$tmp/bilevel.tif"
convert -size 24x16 gradient:red-blue -colors 16 -type Palette -depth 8 "$tmp/palette.tif"
convert -size 24x16 gradient:red-blue -colorspace CMYK -depth 8 "$tmp/cmyk.tif"
convert -size 24x16 gradient:red-blue -alpha set -channel A -evaluate set 50% -depth 8 "$tmp/rgba.tif"
tiffcp -c lzw:2 "$tmp/rgb.tif" "$out/lzw_predictor.tif"
tiffcp -c zip -t -w 16 -l 16 "$tmp/rgb.tif" "$out/deflate_tiled.tif"
tiffcp -c packbits -B "$tmp/rgb.tif" "$out/packbits_bigendian.tif"
tiffcp -c jpeg "$tmp/rgb.tif" "$out/jpeg.tif"
tiffcp -c g4 "$tmp/bilevel.tif" "$out/g4.tif"
tiffcp -c g3 "$tmp/bilevel.tif" "$out/g3.tif"
tiffcp -c none "$tmp/grey16.tif" "$out/grey16.tif"
tiffcp -c none "$tmp/palette.tif" "$out/palette.tif"
tiffcp -c none "$tmp/cmyk.tif" "$out/cmyk.tif"
tiffcp -c none -p separate "$tmp/rgb.tif" "$out/separate.tif"
tiffcp -c none "$tmp/rgba.tif" "$out/rgba.tif"
tiffcp "$tmp/rgb.tif" "$tmp/grey16.tif" "$tmp/bilevel.tif" "$out/multipage.tif"
cp "$tmp/rgb.tif" "$out/exif.tif"
exiftool -q -overwrite_original -Make=Seed -ExposureTime=1/60 -ISO=200 -Orientation#=6 "$out/exif.tif"
rm -rf "$tmp"
