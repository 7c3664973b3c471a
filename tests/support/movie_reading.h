// A movie file read back with FFmpeg's libraries: what its one video stream declares and
// every frame decoded, as the tests of the movies check them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include "output/ffmpeg_handles.h"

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
  // Every frame as 0xRRGGBB per pixel, row by row, when the decoder gives packed RGB;
  // otherwise only counted.
  std::vector<std::vector<uint32_t>> rgbFrames;
  int64_t decodedFrames = 0;
};

namespace movie_reading {

struct InputDeleter {
  void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};

inline void takeFrames(AVCodecContext& codec, AVFrame& frame, DecodedMovie& movie) {
  while (avcodec_receive_frame(&codec, &frame) >= 0) {
    ++movie.decodedFrames;
    if (frame.format == AV_PIX_FMT_0RGB32 || frame.format == AV_PIX_FMT_RGB32) {
      std::vector<uint32_t> pixels;
      for (int y = 0; y < frame.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(frame.data[0] + y * frame.linesize[0]);
        for (int x = 0; x < frame.width; ++x) pixels.push_back(row[x] & 0xFFFFFFu);
      }
      movie.rgbFrames.push_back(std::move(pixels));
    }
    av_frame_unref(&frame);
  }
}

}  // namespace movie_reading

inline DecodedMovie decodeMovie(const std::filesystem::path& path) {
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
    takeFrames(*codec, *frame, movie);
  }
  avcodec_send_packet(codec.get(), nullptr);
  takeFrames(*codec, *frame, movie);
  if (movie.packets > 0) movie.duration = av_mul_q(AVRational{static_cast<int>(end - first), 1}, stream.time_base);
  return movie;
}

}  // namespace apfel::testing
