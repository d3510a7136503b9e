#pragma once

// Writes JPEG 2000 files with libopenjp2, for tests and benchmarks: lossless unless a
// compression ratio is given.

#include <QByteArray>
#include <QList>

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace fixtures {

struct Jp2Component {
    std::vector<int> samples; // w x h, row by row
    int width = 0;
    int height = 0;
    int dx = 1;
    int dy = 1;
    int precision = 8;
    bool alpha = false;
};

inline QByteArray encodeJpeg2000(const QList<Jp2Component>& comps, bool codestream, float ratio = 0)
{
    const int n = int(comps.size());
    std::vector<opj_image_cmptparm_t> params(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        opj_image_cmptparm_t& p = params[size_t(i)];
        std::memset(&p, 0, sizeof p);
        p.dx = OPJ_UINT32(comps[i].dx);
        p.dy = OPJ_UINT32(comps[i].dy);
        p.w = OPJ_UINT32(comps[i].width);
        p.h = OPJ_UINT32(comps[i].height);
        p.prec = OPJ_UINT32(comps[i].precision);
        p.sgnd = 0;
    }
    const OPJ_COLOR_SPACE space = n >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY;
    opj_image_t* image = opj_image_create(OPJ_UINT32(n), params.data(), space);
    if (!image)
        return {};
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = OPJ_UINT32(comps[0].width * comps[0].dx);
    image->y1 = OPJ_UINT32(comps[0].height * comps[0].dy);
    for (int i = 0; i < n; ++i) {
        std::memcpy(image->comps[i].data, comps[i].samples.data(), comps[i].samples.size() * sizeof(int));
        image->comps[i].alpha = comps[i].alpha ? 1 : 0;
    }

    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    cp.tcp_numlayers = 1;
    cp.tcp_rates[0] = ratio;
    cp.cp_disto_alloc = 1;
    if (ratio > 0)
        cp.irreversible = 1;
    cp.tcp_mct = n >= 3 ? 1 : 0;
    // Fewer resolution levels than the default six for tiny pictures (each level halves them).
    int smallest = comps[0].width;
    for (const Jp2Component& c : comps)
        smallest = std::min({ smallest, c.width, c.height });
    cp.numresolution = 1;
    while (cp.numresolution < 6 && (1 << cp.numresolution) <= smallest)
        ++cp.numresolution;
    opj_codec_t* codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    QByteArray out;
    struct Sink {
        QByteArray* bytes;
        OPJ_SIZE_T pos;
    } sink { &out, 0 };
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_FALSE);
    opj_stream_set_user_data(stream, &sink, nullptr);
    opj_stream_set_write_function(stream, [](void* buf, OPJ_SIZE_T len, void* user) -> OPJ_SIZE_T {
        auto* s = static_cast<Sink*>(user);
        if (s->pos + len > OPJ_SIZE_T(s->bytes->size()))
            s->bytes->resize(qsizetype(s->pos + len));
        std::memcpy(s->bytes->data() + s->pos, buf, len);
        s->pos += len;
        return len;
    });
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T len, void* user) -> OPJ_OFF_T {
        auto* s = static_cast<Sink*>(user);
        s->pos += OPJ_SIZE_T(len);
        if (s->pos > OPJ_SIZE_T(s->bytes->size()))
            s->bytes->resize(qsizetype(s->pos));
        return len;
    });
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T pos, void* user) -> OPJ_BOOL {
        static_cast<Sink*>(user)->pos = OPJ_SIZE_T(pos);
        return OPJ_TRUE;
    });
    const bool ok = opj_setup_encoder(codec, &cp, image) && opj_start_compress(codec, image, stream)
        && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? out : QByteArray();
}

// One component per channel of an 8-bit picture: red, green, blue (or grey), then alpha.
inline QList<Jp2Component> componentsOf(int width, int height, int channels, int (*value)(int x, int y, int c))
{
    QList<Jp2Component> comps;
    for (int c = 0; c < channels; ++c) {
        Jp2Component comp;
        comp.width = width;
        comp.height = height;
        comp.alpha = (channels == 2 || channels == 4) && c == channels - 1;
        comp.samples.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                comp.samples[size_t(y) * size_t(width) + size_t(x)] = value(x, y, c);
        comps.append(comp);
    }
    return comps;
}

} // namespace fixtures
