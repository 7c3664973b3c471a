#include "output/movie/movie_file.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include "output/atomic_file.h"
#include "output/movie/ffmpeg_handles.h"
#include "output/movie/h264_levels.h"
#include "output/movie/movie_pixels.h"
#include "platform/quoted_input.h"

namespace apfel {

std::optional<MovieFormat> movieFormatFor(const std::filesystem::path& path) {
  std::string ending = path.extension().string();
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ending == ".mp4") return MovieFormat::H264Mp4;
  if (ending == ".mkv") return MovieFormat::Ffv1Mkv;
  return std::nullopt;
}

MovieFrameSize movieFrameSize(MovieFormat format, int width, int height) {
  const int factor = format == MovieFormat::H264Mp4 ? 2 : 1;
  return {factor * width, factor * height};
}

std::optional<std::string> movieFramesFault(MovieFormat format, int width, int height, int framesPerSecond) {
  if (format != MovieFormat::H264Mp4) return std::nullopt;
  const MovieFrameSize coded = movieFrameSize(format, width, height);
  if (h264LevelFor(coded.width, coded.height, framesPerSecond)) return std::nullopt;
  return "no H.264 level holds " + std::to_string(width) + " x " + std::to_string(height) + " frames (" +
         std::to_string(coded.width) + " x " + std::to_string(coded.height) + " in an .mp4, each pixel doubled) at " +
         std::to_string(framesPerSecond) + " a second: write an .mkv, or take a smaller --scale or --fps";
}

namespace {

// The muxer with the file it has opened.
struct MuxerDeleter {
  void operator()(AVFormatContext* p) const {
    avio_closep(&p->pb);
    avformat_free_context(p);
  }
};

std::string ffmpegMessage(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// The encoder's settings beyond its preset: a look-ahead of 10 frames (see openCodec), and on
// POWER its plain code instead of its vector code, which gave frames far from the exact
// colours (6 dB PSNR instead of 31 on the stripes of the colour test): its chroma motion
// compensation of 4 and 8 pixel wide blocks, as Debian 12 and 13 build it, takes its weights
// from stack memory it never wrote, and the decoded frames drift away from the encoder's.
// The plain code makes the same file as on x86-64 with the plain code.
#if defined(__powerpc__) || defined(__PPC64__)
constexpr const char* kH264EncoderParams = "rc-lookahead=10:asm=0";
#else
constexpr const char* kH264EncoderParams = "rc-lookahead=10";
#endif

// The libraries report progress and statistics on standard error, where the programs
// show their own progress, and their errors too, which reach the user as the programs'
// own one line; only what ends the process is wanted there. The level is the
// libraries' one global setting.
void quietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

}  // namespace

// The whole writer of one movie: the temporary file, the muxer that writes the packets into
// it, and the encoder that makes the packets from the frames.
struct MovieFile::Writer {
  AtomicFile file;
  int width, height;
  int64_t frames = 0;  // written so far; the next one's time in frame durations
  // Declared after the file: closes its own descriptor of the temporary file before that
  // is removed.
  std::unique_ptr<AVFormatContext, MuxerDeleter> muxer;
  ffmpeg::Codec codec;
  ffmpeg::Frame frame;
  ffmpeg::Packet packet;
  AVStream* stream = nullptr;  // owned by the muxer
  MovieFormat format;

  Writer(const std::filesystem::path& path, int w, int h, MovieFormat f) : file(path), width(w), height(h), format(f) {}

  [[noreturn]] void fail(int error) const {
    // The H.264 library reports an allocation (or a thread) it did not get as an error of
    // its own, which says nothing more.
    if (error == AVERROR(ENOMEM) || (error == AVERROR_EXTERNAL && format == MovieFormat::H264Mp4)) {
      throw std::bad_alloc();
    }
    throw OutputError("cannot write " + quoteInput(file.target().string()) + ": " + ffmpegMessage(error));
  }
  void check(int result) const {
    if (result < 0) fail(result);
  }

  void openCodec(int framesPerSecond);
  void openMuxer(int framesPerSecond);
  // Hands a frame (nullptr: the end) to the encoder and writes every packet it gives back.
  void encode(const AVFrame* next);
  // The frame's colours into the encoder's frame, as the next frame in time.
  void fillFrame(std::span<const uint8_t> indices);
};

void MovieFile::Writer::openCodec(int framesPerSecond) {
  const bool h264 = format == MovieFormat::H264Mp4;
  const AVCodec* encoder = h264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_FFV1);
  if (encoder == nullptr) {
    throw OutputError("cannot write " + quoteInput(file.target().string()) + ": the FFmpeg libraries have no " +
                      (h264 ? "libx264" : "FFV1") + " encoder");
  }
  codec.reset(avcodec_alloc_context3(encoder));
  if (!codec) fail(AVERROR(ENOMEM));
  const MovieFrameSize size = movieFrameSize(format, width, height);
  codec->width = size.width;
  codec->height = size.height;
  codec->time_base = AVRational{1, framesPerSecond};
  codec->framerate = AVRational{framesPerSecond, 1};
  codec->sample_aspect_ratio = AVRational{1, 1};
  codec->flags |= AV_CODEC_FLAG_BITEXACT;
  if (h264) {
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->color_range = AVCOL_RANGE_MPEG;
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    // Each chroma sample is that of one exact pixel, doubled into a 2 x 2 block (see
    // fillYuv420Doubled).
    codec->chroma_sample_location = AVCHROMA_LOC_CENTER;
    // Sliced threads: all threads work on one frame, so the pictures and look-ahead of a
    // frame thread are not held once per thread (frame threads encode faster but held
    // 550 MB at 1280 x 960). Sixteen threads on every machine (the encoder takes fewer
    // for frames of few rows: seven at 480), so that the file does not depend on the
    // number of cores: 1280 x 960 encodes at about 55 frames per second on 15 cores,
    // faster than deep frames are computed, and the last frames held are encoded quickly
    // when the frames are done; against eight threads the file is 1 % larger.
    codec->thread_type = FF_THREAD_SLICE;
    codec->thread_count = 16;
    // "fast": a third faster than "medium" for an eighth more bytes; a look-ahead of 10
    // frames instead of 30 holds fewer frames and makes the same file within 0.1 %.
    // Quality 23 on the doubled frames decodes to 36-37 dB against the exact colours at
    // under twice the bytes of undoubled frames at quality 18 (which reach 23 dB); quality
    // 18 doubled reaches 41 dB for 2.1 times the bytes. The tunings and adaptive
    // quantisation modes of the encoder gave no more decibels for the same bytes.
    check(av_opt_set(codec->priv_data, "preset", "fast", 0));
    check(av_opt_set(codec->priv_data, "crf", "23", 0));
    check(av_opt_set(codec->priv_data, "x264-params", kH264EncoderParams, 0));
    // The level the stream claims holds its frames, and the rate and buffer of the
    // encoder's VBV are that level's most: quality 23 wherever it fits in them.
    const std::optional<H264Level> level = h264LevelFor(codec->width, codec->height, framesPerSecond);
    if (!level) throw std::logic_error("MovieFile: frames no H.264 level holds");
    codec->level = level->idc;
    codec->rc_max_rate = level->maxBitsPerSecond;
    codec->rc_buffer_size = static_cast<int>(level->maxBufferBits);
  } else {
    codec->pix_fmt = AV_PIX_FMT_0RGB32;
    // Version 3 codes a frame in slices, one thread each, and checks each by a CRC. 24
    // slices encode 1280 x 960 half again as fast as the 4 chosen by default.
    codec->level = 3;
    codec->thread_type = FF_THREAD_SLICE;
    codec->thread_count = 0;  // as many as the processor has
    check(av_opt_set_int(codec->priv_data, "slicecrc", 1, 0));
    // Slices of a pixel or two come back wrong from the decoder: a small frame is one slice.
    codec->slices = width < 16 || height < 16 ? 1 : width < 320 || height < 240 ? 4 : 24;
  }
  if ((muxer->oformat->flags & AVFMT_GLOBALHEADER) != 0) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  check(avcodec_open2(codec.get(), encoder, nullptr));
}

void MovieFile::Writer::openMuxer(int framesPerSecond) {
  stream = avformat_new_stream(muxer.get(), nullptr);
  if (stream == nullptr) fail(AVERROR(ENOMEM));
  check(avcodec_parameters_from_context(stream->codecpar, codec.get()));
  stream->time_base = codec->time_base;
  stream->avg_frame_rate = AVRational{framesPerSecond, 1};
  // The muxer writes the temporary file through a descriptor of its own.
  check(avio_open(&muxer->pb, muxer->url, AVIO_FLAG_WRITE));
  if (format == MovieFormat::H264Mp4) {
    // The index in front of the frames, so that a browser plays the movie while it is
    // still loading: at the end the muxer opens the file again to move the frames back.
    check(av_opt_set(muxer->priv_data, "movflags", "+faststart", 0));
  }
  check(avformat_write_header(muxer.get(), nullptr));
}

void MovieFile::Writer::encode(const AVFrame* next) {
  check(avcodec_send_frame(codec.get(), next));
  for (;;) {
    const int received = avcodec_receive_packet(codec.get(), packet.get());
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
    check(received);
    if (packet->duration == 0) packet->duration = 1;  // one frame, in the codec's time base
    av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    check(av_interleaved_write_frame(muxer.get(), packet.get()));  // takes the packet's data
  }
}

MovieFile::MovieFile(const std::filesystem::path& path, int width, int height, int framesPerSecond) {
  if (width <= 0 || height <= 0 || framesPerSecond <= 0) throw std::invalid_argument("MovieFile: size or rate not positive");
  if (width > INT_MAX / 2 || height > INT_MAX / 2) throw std::invalid_argument("MovieFile: frames too large");
  const std::optional<MovieFormat> format = movieFormatFor(path);
  const std::string name = quoteInput(path.string());
  if (!format) throw OutputError("cannot write " + name + ": a movie's name ends in .mp4 or .mkv");
  if (namesStandardOutput(path)) throw OutputError("cannot write " + name + ": a movie cannot go to standard output");
  if (*format == MovieFormat::H264Mp4 && (width % 2 != 0 || height % 2 != 0)) {
    throw OutputError("cannot write " + name + ": an .mp4 movie needs an even width and height");
  }
  if (const std::optional<std::string> fault = movieFramesFault(*format, width, height, framesPerSecond)) {
    throw OutputError("cannot write " + name + ": " + *fault);
  }
  // Decoders give such an FFV1 frame back wrong.
  if (*format == MovieFormat::Ffv1Mkv && (width < 2 || height < 2)) {
    throw OutputError("cannot write " + name + ": an .mkv movie needs frames of at least 2 x 2 pixels");
  }
  // A movie is not written in one pass, and a pipe would be opened and waited on: only a
  // regular file (or a new one) can take it.
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    throw OutputError("cannot write " + name + ": a movie is written to a regular file, not to a pipe or a device");
  }
  quietLibraries();
  writer_ = std::make_unique<Writer>(path, width, height, *format);
  Writer& w = *writer_;
  // "file:" keeps a name with a colon in it from being taken for another protocol.
  const std::string url = "file:" + w.file.temporaryPath();
  AVFormatContext* muxer = nullptr;
  w.check(avformat_alloc_output_context2(&muxer, nullptr, *format == MovieFormat::H264Mp4 ? "mp4" : "matroska",
                                         url.c_str()));
  w.muxer.reset(muxer);
  // No random identifier and no library versions in the file: the same frames make the
  // same movie file again (for .mkv on every processor; the H.264 encoder's choices
  // differ a little from processor to processor).
  muxer->flags |= AVFMT_FLAG_BITEXACT;
  w.openCodec(framesPerSecond);
  w.openMuxer(framesPerSecond);
  w.packet.reset(av_packet_alloc());
  w.frame.reset(av_frame_alloc());
  if (!w.packet || !w.frame) w.fail(AVERROR(ENOMEM));
  w.frame->format = w.codec->pix_fmt;
  w.frame->width = w.codec->width;
  w.frame->height = w.codec->height;
  w.check(av_frame_get_buffer(w.frame.get(), 0));
}

MovieFile::~MovieFile() = default;

void MovieFile::Writer::fillFrame(std::span<const uint8_t> indices) {
  // The encoder may still hold the last frame's buffers.
  check(av_frame_make_writable(frame.get()));
  AVFrame& f = *frame;
  if (format == MovieFormat::H264Mp4) {
    fillYuv420Doubled(indices, width, height,
                      YuvPlanes{{f.data[0], f.linesize[0]}, {f.data[1], f.linesize[1]}, {f.data[2], f.linesize[2]}});
  } else {
    fillPacked(indices, width, height, PackedPlane{f.data[0], f.linesize[0]});
  }
  f.pts = frames++;
}

void MovieFile::writeFrame(std::span<const uint8_t> indices) {
  Writer& w = *writer_;
  if (indices.size() != static_cast<std::size_t>(w.width) * static_cast<std::size_t>(w.height)) {
    throw std::invalid_argument("MovieFile::writeFrame: not width x height indices");
  }
  w.fillFrame(indices);
  w.encode(w.frame.get());
}

void MovieFile::commit() {
  Writer& w = *writer_;
  w.encode(nullptr);
  w.check(av_write_trailer(w.muxer.get()));
  w.check(avio_closep(&w.muxer->pb));
  // Synced to the disk and renamed over the target.
  w.file.commit();
}

}  // namespace apfel
