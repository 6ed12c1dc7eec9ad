#pragma once
// The codecs of the audio link to the server: G.711 u-law and A-law, LPC (LpcCodec.h), GSM 06.10
// (libgsm), Speex (libspeex) and 16-bit linear PCM. Each encoder takes one 20 ms frame of 16-bit mono samples at
// the codec's rate and gives one RTP payload; each decoder takes one payload.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vyx::net {

// The server's encoding numbers.
enum AudioEncoding : int { EncUlaw = 0, EncAlaw = 1, EncLpc = 2, EncGsm = 3, EncSpeex = 4, EncL16 = 5 };

// Static RTP payload types.
enum : std::uint8_t { PtUlaw = 0, PtGsm = 3, PtLpc = 7, PtAlaw = 8, PtL16Mono = 11 };

std::uint8_t LinearToUlaw(std::int16_t sample);
std::int16_t UlawToLinear(std::uint8_t code);
std::uint8_t LinearToAlaw(std::int16_t sample);
std::int16_t AlawToLinear(std::uint8_t code);

// What one encoding uses on the wire.
struct CodecSpec {
    int encoding = EncUlaw;      // after mapping: values above 5 (and below 0) act as u-law
    int sampleRate = 8000;
    int frameSamples = 160;      // one 20 ms frame; also the RTP timestamp step
    std::uint8_t sendPt = PtUlaw;
    std::uint8_t receivePt = PtUlaw;
    int speexBand = 0;           // 0 narrow, 1 wide, 2 ultra-wide
};

// encoding and band as the server's parameter block gives them.
CodecSpec codecSpecFor(int encoding, int speexBand, std::uint8_t speexIncomingPt, std::uint8_t speexOutgoingPt);
// Sampling rate the timestamp of a received payload type counts in, 0 for a type not decoded
// here (unknown types). `speexPt`/`speexBand` describe the session's Speex stream.
int receiveRateFor(std::uint8_t pt, std::uint8_t speexPt, int speexBand);

class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;
    // One frame of spec().frameSamples samples -> one payload.
    virtual QByteArray encode(const std::int16_t* frame) = 0;
};

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // One payload -> samples appended to `out`; false for a payload that does not decode.
    virtual bool decode(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out) = 0;
};

// The encoder of a session's codec.
std::unique_ptr<AudioEncoder> makeEncoder(const CodecSpec& spec);
// Decoder for a received payload type; null for unknown types.
std::unique_ptr<AudioDecoder> makeDecoder(std::uint8_t pt, std::uint8_t speexPt, int speexBand);

}  // namespace vyx::net
