#include "pictures/PictureDecoder.h"

#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"

PictureDecoder::PictureDecoder() : PictureDecoder(PictureDecoderProcess::helperPath(), PictureDecoderProcess::limits())
{
}

PictureDecoder::PictureDecoder(const QString& helper, const platform::ChildLimits& limits)
    : m_helper(helper), m_limits(limits)
{
    if (!m_helper.isEmpty())
        m_run = platform::ChildRun::ahead(m_helper, PictureDecoderProcess::AheadArguments(), m_limits);
}

PictureDecoder::~PictureDecoder() = default;

qint64 PictureDecoder::helperPid() const
{
    return m_run && !m_run->isFinished() ? std::max<qint64>(0, m_run->pid()) : 0;
}

void PictureDecoder::load(const platform::FileItem& f, Done done)
{
    if (m_used) {
        if (done)
            done(nullptr);
        return;
    }
    m_used = true;
    m_file = f;
    if (!m_run) {
        const std::shared_ptr<PicList> list = PictureDecoderProcess::Load(f, QString(), m_limits);
        if (done)
            done(list);
        return;
    }
    m_done = std::move(done);
    connect(m_run.get(), &platform::ChildRun::finished, this, &PictureDecoder::onFinished);
    // A document comes with its first page alone; the rest follow when shown (DocumentPages).
    m_run->start(PictureDecoderProcess::Request(f, 0));
}

void PictureDecoder::onFinished()
{
    const Done done = std::exchange(m_done, Done());
    const std::shared_ptr<PicList> list = PictureDecoderProcess::Take(m_run->result(), m_file, m_helper, m_limits);
    if (done)
        done(list);
}
