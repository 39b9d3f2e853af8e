#include "DemoDisc.h"

#include "catalogue/ArticleSchema.h"
namespace demo {

namespace {

const char16_t* const kPersianTopics[] = {
    u"یادگیری عمیق برای بازشناسی گفتار فارسی",
    u"تحلیل احساسات در شبکه‌های اجتماعی",
    u"بهینه‌سازی مصرف انرژی در مراکز داده",
    u"ترجمه ماشینی عصبی فارسی به انگلیسی",
    u"امنیت اینترنت اشیا در شبکه‌های هوشمند",
    u"پردازش تصویر پزشکی با شبکه‌های کانولوشنی",
    u"مدل‌سازی ترافیک شهری با یادگیری تقویتی",
    u"بازیابی اطلاعات در متون تاریخی",
    u"سامانه پیشنهاددهنده برای کتابخانه‌های دیجیتال",
    u"تشخیص ناهنجاری در داده‌های حسگر",
    u"رباتیک نرم و کنترل تطبیقی",
    u"فشرده‌سازی ویدئو با کیفیت ادراکی",
    u"رمزنگاری پساکوانتومی برای دستگاه‌های کم‌توان",
    u"پیش‌بینی بار شبکه برق با یادگیری ماشین",
    u"واکاوی شعر کلاسیک فارسی با روش‌های محاسباتی",
    u"خلاصه‌سازی خودکار اخبار فارسی",
};

const char16_t* const kEnglishTopics[] = {
    u"Graph Neural Networks for Molecule Property Prediction",
    u"A Survey of Federated Learning on Edge Devices",
    u"Low-Latency Stream Processing at Scale",
    u"Robust Speech Recognition in Noisy Environments",
    u"Explainable Models for Credit Scoring",
    u"Energy-Aware Scheduling in Heterogeneous Clusters",
    u"Self-Supervised Learning for Satellite Imagery",
    u"Formal Verification of Smart Contracts",
    u"Efficient Transformers for Long Documents",
    u"Privacy-Preserving Record Linkage",
    u"Sparse Matrix Kernels on Modern CPUs",
    u"Benchmarking Vector Databases",
    u"Learning to Rank for Persian Web Search",
    u"Adaptive Bitrate Streaming over 5G",
    u"Causal Inference from Observational Health Data",
    u"Compilers for Tensor Programs",
    u"Secure Multi-Party Computation in Practice",
    u"Cache-Oblivious Algorithms Revisited",
    u"Automatic Grading of Programming Assignments",
    u"Digital Twins for Water Networks",
};

const char16_t* const kPersianAuthors[] = {
    u"علی رضایی",  u"مریم احمدی", u"حسین کریمی", u"زهرا موسوی",
    u"محمد حسینی", u"فاطمه نوری", u"رضا تهرانی", u"سارا جعفری",
};

const char16_t* const kEnglishAuthors[] = {
    u"A. Smith", u"B. Chen", u"C. Müller", u"D. Okafor", u"E. Rossi", u"F. Tanaka",
};

std::u16string authorList(const char16_t* const* names, std::size_t count, std::size_t first,
                          std::size_t howMany, const char16_t* separator) {
    std::u16string text;
    for (std::size_t i = 0; i < howMany; ++i) {
        if (i > 0) {
            text += separator;
        }
        text += names[(first + i) % count];
    }
    return text;
}

// Phrases of the papers' bodies, one a paper in turn, so that each is found in a few papers.
const char16_t* const kPersianFindings[] = {
    u"داده‌های بیمارستانی",
    u"نتایج بر روی پیکره‌ای از گفتار رادیویی آزموده شد",
    u"کاهش خطا تا بیست درصد",
    u"همکاری با دانشگاه‌های کشور",
    u"یادگیری فدرال",
};

const char16_t* const kEnglishFindings[] = {
    u"federated learning on medical images",  u"an open-source implementation is available",
    u"error rates drop by a fifth",           u"experiments on three public datasets",
    u"a case study from a regional hospital",
};

std::u16string persianBody(const std::u16string& title, std::size_t i) {
    return u"چکیده: در این مقاله " + title + u" بررسی می‌شود. " +
           kPersianFindings[i % std::size(kPersianFindings)] + u" و " +
           kPersianFindings[(i + 2) % std::size(kPersianFindings)] +
           u" از یافته‌های آن است.";
}

std::u16string englishBody(const std::u16string& title, std::size_t i) {
    return u"Abstract: This paper presents " + title + u". We report " +
           kEnglishFindings[i % std::size(kEnglishFindings)] + u", and " +
           kEnglishFindings[(i + 2) % std::size(kEnglishFindings)] + u".";
}

} // namespace

std::vector<DemoPaper> demoPapers() {
    std::vector<DemoPaper> papers;
    int id = 1;
    const std::size_t persianCount = std::size(kPersianTopics);
    const std::size_t englishCount = std::size(kEnglishTopics);
    for (std::size_t i = 0; i < persianCount; ++i, ++id) {
        const bool oral = i % 2 == 0;
        papers.push_back(
            {id, kPersianTopics[i],
             authorList(kPersianAuthors, std::size(kPersianAuthors), i, 2 + i % 3, u"، "),
             4 + static_cast<int>(i % 6), oral,
             u"fa" + std::u16string(1, static_cast<char16_t>(u'0' + i / 10)) +
                 std::u16string(1, static_cast<char16_t>(u'0' + i % 10)),
             persianBody(kPersianTopics[i], i)});
    }
    for (std::size_t i = 0; i < englishCount; ++i, ++id) {
        const bool oral = i % 3 != 0;
        papers.push_back(
            {id, kEnglishTopics[i],
             authorList(kEnglishAuthors, std::size(kEnglishAuthors), i, 1 + i % 4, u", "),
             6 + static_cast<int>(i % 5), oral,
             u"en" + std::u16string(1, static_cast<char16_t>(u'0' + i / 10)) +
                 std::u16string(1, static_cast<char16_t>(u'0' + i % 10)),
             englishBody(kEnglishTopics[i], i)});
    }
    // The awkward ones.
    papers.push_back({id++, u"Version 2.0 of the Velmora Corpus", u"G. Ivanova, H. Park", 9, true,
                      u"corpus-v2.0", englishBody(u"Version 2.0 of the Velmora Corpus", 1)});
    papers.push_back({id++, u"Input/Output Patterns in Scientific Workflows", u"I. Costa", 7, false,
                      u"io-patterns", englishBody(u"Input/Output Patterns", 3)});
    papers.push_back({id++, u"گزارش کارگاه ملی هوش مصنوعی",
                      authorList(kPersianAuthors, std::size(kPersianAuthors), 0, 8, u"، ") + u"، " +
                          authorList(kEnglishAuthors, std::size(kEnglishAuthors), 0, 6, u", "),
                      24, true, u"workshop report", persianBody(u"گزارش کارگاه", 4)});
    papers.push_back({id++, u"Mixed Methods: سنجش کیفیت نرم‌افزار",
                      u"J. Ahmadi, مریم احمدی", 5, false, u"mixed",
                      persianBody(u"سنجش کیفیت نرم‌افزار", 1)});
    return papers;
}

jet::TableSpec demoTable(const std::vector<DemoPaper>& papers) {
    jet::TableSpec table;
    table.name = u"articles";
    table.columns = catalogue::articleColumns();
    for (const auto& p : papers) {
        table.rows.push_back(
            {std::int64_t{p.id}, p.title, p.authors, std::int64_t{p.pages}, p.oral, p.filename});
    }
    return table;
}

} // namespace demo
