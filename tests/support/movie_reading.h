// A movie file read back with FFmpeg's libraries: what its one video stream declares and
// every frame decoded, as the tests of the movies check them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include "output/movie/ffmpeg_handles.h"

namespace apfel::testing {

struct DecodedMovie {
  std::string error;  // empty when the file could be read to its end
  AVCodecID codec = AV_CODEC_ID_NONE;
  std::string pixelFormat;  // as the stream declares it, e.g. "yuv420p"
  int width = 0, height = 0;
  AVColorSpace colorspace = AVCOL_SPC_UNSPECIFIED;
  AVColorRange colorRange = AVCOL_RANGE_UNSPECIFIED;
  int64_t packets = 0;
  std::vector<int> packetBytes;  // each packet's size, in the order of the file
  int level = 0;  // the level the stream claims (H.264: level_idc)
  // The span from the first packet's start to the last one's end, in seconds.
  AVRational duration{0, 1};
  AVRational frameRate{0, 1};
  // Every frame as 0xRRGGBB per pixel, row by row, when the decoder gives packed RGB, or
  // 8-bit planar Y'CbCr and the yuv conversion is asked for; otherwise only counted.
  std::vector<std::vector<uint32_t>> rgbFrames;
  int64_t decodedFrames = 0;
};

namespace movie_reading {

struct InputDeleter {
  void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};

// A BT.709 limited-range Y'CbCr sample as 0xRRGGBB, each channel rounded and clamped, as
// a player shows it.
inline uint32_t rgbOfBt709(int y, int cb, int cr) {
  constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
  const double luma = (y - 16) / 219.0, pb = (cb - 128) / 224.0, pr = (cr - 128) / 224.0;
  const double r = luma + 2 * (1 - kr) * pr, b = luma + 2 * (1 - kb) * pb, g = (luma - kr * r - kb * b) / kg;
  uint32_t rgb = 0;
  for (const double channel : {r, g, b}) rgb = rgb << 8 | static_cast<uint32_t>(std::clamp(std::lround(channel * 255), 0L, 255L));
  return rgb;
}

// Planar 8-bit Y'CbCr with the chroma at its nearest sample, as 0xRRGGBB per pixel.
inline std::vector<uint32_t> rgbOfYuv(const AVFrame& frame, const AVPixFmtDescriptor& layout) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* luma = frame.data[0] + y * frame.linesize[0];
    const int chromaRow = y >> layout.log2_chroma_h;
    const uint8_t* cb = frame.data[1] + chromaRow * frame.linesize[1];
    const uint8_t* cr = frame.data[2] + chromaRow * frame.linesize[2];
    for (int x = 0; x < frame.width; ++x) {
      pixels.push_back(rgbOfBt709(luma[x], cb[x >> layout.log2_chroma_w], cr[x >> layout.log2_chroma_w]));
    }
  }
  return pixels;
}

inline void takeFrames(AVCodecContext& codec, AVFrame& frame, DecodedMovie& movie, bool yuvToRgb) {
  while (avcodec_receive_frame(&codec, &frame) >= 0) {
    ++movie.decodedFrames;
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    const bool planarYuv = layout != nullptr && layout->nb_components == 3 && layout->comp[0].depth == 8 &&
                           (layout->flags & (AV_PIX_FMT_FLAG_PLANAR | AV_PIX_FMT_FLAG_RGB)) == AV_PIX_FMT_FLAG_PLANAR;
    if (yuvToRgb && planarYuv) {
      movie.rgbFrames.push_back(rgbOfYuv(frame, *layout));
    } else if (frame.format == AV_PIX_FMT_0RGB32 || frame.format == AV_PIX_FMT_RGB32) {
      std::vector<uint32_t> pixels;
      for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.data[0] + y * frame.linesize[0];
        for (int x = 0; x < frame.width; ++x) {
          uint32_t pixel;
          std::memcpy(&pixel, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof pixel);
          pixels.push_back(pixel & 0xFFFFFFu);
        }
      }
      movie.rgbFrames.push_back(std::move(pixels));
    }
    av_frame_unref(&frame);
  }
}

}  // namespace movie_reading

// With yuvToRgb, Y'CbCr frames are converted as BT.709 limited range (what the .mp4
// declares); without, only counted.
inline DecodedMovie decodeMovie(const std::filesystem::path& path, bool yuvToRgb = false) {
  using namespace movie_reading;
  const auto failed = [](std::string error) {
    DecodedMovie unread;
    unread.error = std::move(error);
    return unread;
  };
  DecodedMovie movie;
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return failed("cannot open " + path.string());
  const std::unique_ptr<AVFormatContext, InputDeleter> input(opened);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return failed("no stream information");
  if (input->nb_streams != 1) return failed("not one stream but " + std::to_string(input->nb_streams));
  const AVStream& stream = *input->streams[0];
  const AVCodecParameters& parameters = *stream.codecpar;
  movie.codec = parameters.codec_id;
  const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(parameters.format));
  movie.pixelFormat = format != nullptr ? format : "none";
  movie.width = parameters.width;
  movie.height = parameters.height;
  movie.colorspace = parameters.color_space;
  movie.colorRange = parameters.color_range;
  movie.frameRate = stream.avg_frame_rate;
  movie.level = parameters.level;

  const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
  if (decoder == nullptr) return failed("no decoder");
  const ffmpeg::Codec codec(avcodec_alloc_context3(decoder));
  if (avcodec_parameters_to_context(codec.get(), &parameters) < 0 || avcodec_open2(codec.get(), decoder, nullptr) < 0) {
    return failed("cannot open the decoder");
  }
  const ffmpeg::Packet packet(av_packet_alloc());
  const ffmpeg::Frame frame(av_frame_alloc());
  int64_t first = INT64_MAX, end = INT64_MIN;
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    ++movie.packets;
    movie.packetBytes.push_back(packet->size);
    first = std::min(first, packet->pts);
    end = std::max(end, packet->pts + packet->duration);
    const bool sent = avcodec_send_packet(codec.get(), packet.get()) >= 0;
    av_packet_unref(packet.get());
    if (!sent) return failed("a packet the decoder refuses");
    takeFrames(*codec, *frame, movie, yuvToRgb);
  }
  avcodec_send_packet(codec.get(), nullptr);
  takeFrames(*codec, *frame, movie, yuvToRgb);
  if (movie.packets > 0) movie.duration = av_mul_q(AVRational{static_cast<int>(end - first), 1}, stream.time_base);
  return movie;
}

// Peak signal-to-noise ratio in dB of the decoded frames against the exact ones
// (0xRRGGBB, width x height each) over all frames and channels: each exact pixel against
// the top-left pixel of its block in the decoded frame, which is as many times larger as
// it is. Minus infinity when the frames do not match in count or size.
inline double decodedPsnr(const DecodedMovie& movie, const std::vector<std::vector<uint32_t>>& exact, int width,
                          int height) {
  const int factor = movie.width / width;
  if (movie.rgbFrames.size() != exact.size() || factor < 1 || movie.height != factor * height) return -INFINITY;
  double squares = 0;
  for (std::size_t t = 0; t < exact.size(); ++t) {
    const std::vector<uint32_t>& decoded = movie.rgbFrames[t];
    if (decoded.size() != static_cast<std::size_t>(movie.width) * static_cast<std::size_t>(movie.height) ||
        exact[t].size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
      return -INFINITY;
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint32_t want = exact[t][static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
        const uint32_t got = decoded[static_cast<std::size_t>(factor * y) * static_cast<std::size_t>(movie.width) +
                                     static_cast<std::size_t>(factor * x)];
        for (int shift = 0; shift < 24; shift += 8) {
          const double d = static_cast<double>(want >> shift & 255u) - static_cast<double>(got >> shift & 255u);
          squares += d * d;
        }
      }
    }
  }
  const double samples = 3.0 * width * height * static_cast<double>(exact.size());
  return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * samples / squares);
}

}  // namespace apfel::testing
