#!/bin/sh
# Makes the simulated cameras' video clips. Run once; the results are kept in the repository so
# that nothing at build or test time needs the ffmpeg program.
#
# The clips must cost what a real camera's stream costs to decode: a moving test pattern with
# temporal noise, at camera bit rates, a key frame every 25 frames (one per second at 25 fps),
# no B-frames (cameras send frames in display order), and the parameter sets repeated in front of
# every key frame so that a stream can be joined at any key frame.
set -eu
cd "$(dirname "$0")"

FF="ffmpeg -hide_banner -loglevel error -y"
NOISE="noise=alls=20:allf=t+u"
X264="-c:v libx264 -preset medium -profile:v main -bf 0 -g 25 -keyint_min 25 -sc_threshold 0 -pix_fmt yuv420p -bsf:v dump_extra=freq=keyframe"
X265="-c:v libx265 -preset medium -pix_fmt yuv420p -x265-params log-level=error:bframes=0:keyint=25:min-keyint=25:scenecut=0:open-gop=0:repeat-headers=1"

# h264 sub stream: CIF at about 512 kbit/s
$FF -f lavfi -i testsrc2=size=352x288:rate=25 -vf "$NOISE" $X264 \
    -b:v 512k -maxrate 600k -bufsize 512k -t 4 -f h264 sub-352x288.h264

# h264 main stream: D1 at about 1.5 Mbit/s
$FF -f lavfi -i testsrc2=size=704x576:rate=25 -vf "$NOISE" $X264 \
    -b:v 1500k -maxrate 1800k -bufsize 1500k -t 4 -f h264 main-704x576.h264

# h264 main stream of a 1080p camera at about 4 Mbit/s (kept shorter: the largest clip)
$FF -f lavfi -i testsrc2=size=1920x1080:rate=25 -vf "$NOISE" $X264 \
    -b:v 4000k -maxrate 4800k -bufsize 4000k -t 2 -f h264 main-1920x1080.h264

# h265 camera: main and sub stream
$FF -f lavfi -i testsrc2=size=704x576:rate=25 -vf "$NOISE" $X265 \
    -b:v 1500k -maxrate 1800k -bufsize 1500k -t 4 -f hevc main-704x576.h265
$FF -f lavfi -i testsrc2=size=352x288:rate=25 -vf "$NOISE" $X265 \
    -b:v 512k -maxrate 600k -bufsize 512k -t 4 -f hevc sub-352x288.h265

ls -l ./*.h264 ./*.h265
