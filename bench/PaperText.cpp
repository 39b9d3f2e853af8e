/*
 * Produces repeatable paper texts, mostly Persian and some English, whose word frequencies
 * resemble those of real language. A vocabulary is built once per language from real words
 * followed by a long tail of made-up ones, and a word's position in it sets how often it is drawn.
 * paperPages seeds a generator from the paper's index and the seed, picks language and topic, then
 * fills page after page with sentences; paperText joins those pages. The order of draws is part of
 * the result, so changing one alters the rest of the text.
 */
#include "PaperText.h"

#include <algorithm>
#include <array>
#include <random>
#include <span>
#include <string_view>

namespace bench {

namespace {

// The most frequent words first: function words, then the field's words and terms.
constexpr std::u16string_view kPersianWords[] = {
    u"و",
    u"در",
    u"به",
    u"از",
    u"که",
    u"این",
    u"را",
    u"با",
    u"است",
    u"برای",
    u"آن",
    u"یک",
    u"می‌شود",
    u"شده",
    u"بر",
    u"تا",
    u"نیز",
    u"هر",
    u"می‌کند",
    u"شود",
    u"دارد",
    u"بین",
    u"ما",
    u"اما",
    u"روی",
    u"دو",
    u"کند",
    u"همچنین",
    u"سپس",
    u"داده",
    u"استفاده",
    u"روش",
    u"مدل",
    u"نتایج",
    u"مقاله",
    u"پیشنهادی",
    u"داده‌ها",
    u"شبکه",
    u"سامانه",
    u"الگوریتم",
    u"عملکرد",
    u"ارزیابی",
    u"مقدار",
    u"بررسی",
    u"دقت",
    u"تحلیل",
    u"شکل",
    u"جدول",
    u"آزمایش",
    u"حاصل",
    u"نشان",
    u"می‌دهد",
    u"پژوهش",
    u"مسئله",
    u"ویژگی",
    u"ویژگی‌های",
    u"مجموعه",
    u"آموزش",
    u"یادگیری",
    u"شبکه‌های عصبی",
    u"یادگیری عمیق",
    u"پردازش",
    u"تصویر",
    u"تصاویر",
    u"زبان",
    u"طبیعی",
    u"فارسی",
    u"امنیت",
    u"اینترنت",
    u"اشیا",
    u"بهینه‌سازی",
    u"پیش‌بینی",
    u"ترافیک",
    u"انرژی",
    u"گفتار",
    u"بازشناسی",
    u"هوشمند",
    u"توزیع‌شده",
    u"خطا",
    u"میانگین",
    u"معیار",
    u"ساختار",
    u"لایه",
    u"وزن",
    u"ورودی",
    u"خروجی",
    u"کارایی",
    u"پیچیدگی",
    u"زمان",
    u"حافظه",
    u"پردازنده",
    u"موازی",
    u"ابری",
    u"محاسبات",
    u"رمزنگاری",
    u"حمله",
    u"نفوذ",
    u"تشخیص",
    u"پزشکی",
    u"بیمار",
    u"سیگنال",
    u"فرکانس",
    u"کانال",
    u"بی‌سیم",
    u"حسگر",
    u"گره",
    u"مسیریابی",
    u"پروتکل",
    u"کاربر",
    u"کاربران",
    u"پیشنهاد",
    u"توصیه",
    u"متن",
    u"متون",
    u"واژه",
    u"جمله",
    u"معنایی",
    u"نحوی",
    u"برچسب",
    u"دسته‌بندی",
    u"خوشه‌بندی",
    u"رگرسیون",
    u"احتمال",
    u"آماری",
    u"توزیع",
    u"نمونه",
    u"نمونه‌ها",
    u"پارامتر",
    u"پارامترها",
    u"تابع",
    u"هزینه",
    u"گرادیان",
    u"کاهش",
    u"افزایش",
    u"بهبود",
    u"مقایسه",
    u"پایه",
    u"جدید",
    u"متفاوت",
    u"مختلف",
    u"اصلی",
    u"کلی",
    u"نهایی",
    u"اولیه",
    u"بالا",
    u"پایین",
    u"بیشتر",
    u"کمتر",
    u"بهتر",
    u"سریع‌تر",
    u"فضای",
    u"حالت",
    u"شرایط",
    u"محیط",
    u"واقعی",
    u"شبیه‌سازی",
    u"آزمون",
    u"فرضیه",
    u"چارچوب",
    u"معماری",
    u"پیاده‌سازی",
    u"نرم‌افزار",
    u"سخت‌افزار",
    u"کنترل",
    u"ربات",
    u"مسیر",
    u"نقشه",
    u"موقعیت",
    u"تصمیم‌گیری",
    u"چندهدفه",
    u"ژنتیک",
    u"تکاملی",
};

// Must equal the number of function words that open kEnglishWords: Persian papers borrow English
// terms from this rank on, so that they get "model" or "data" but not "the".
constexpr std::size_t kEnglishFunctionWords = 30;
// The position in the list is the word's rank, so moving an entry changes its frequency. An entry
// of two words, such as "deep learning", is drawn as one unit.
constexpr std::u16string_view kEnglishWords[] = {
    u"the",
    u"of",
    u"and",
    u"to",
    u"in",
    u"a",
    u"is",
    u"for",
    u"that",
    u"with",
    u"on",
    u"by",
    u"are",
    u"as",
    u"we",
    u"this",
    u"be",
    u"from",
    u"which",
    u"an",
    u"our",
    u"it",
    u"can",
    u"each",
    u"these",
    u"than",
    u"not",
    u"at",
    u"both",
    u"such",
    u"model",
    u"data",
    u"method",
    u"results",
    u"proposed",
    u"network",
    u"learning",
    u"training",
    u"performance",
    u"accuracy",
    u"algorithm",
    u"approach",
    u"paper",
    u"dataset",
    u"features",
    u"deep learning",
    u"neural networks",
    u"time",
    u"error",
    u"system",
    u"set",
    u"based",
    u"using",
    u"shown",
    u"table",
    u"figure",
    u"section",
    u"evaluation",
    u"baseline",
    u"loss",
    u"function",
    u"parameters",
    u"layer",
    u"layers",
    u"input",
    u"output",
    u"image",
    u"images",
    u"medical",
    u"segmentation",
    u"classification",
    u"detection",
    u"language",
    u"speech",
    u"recognition",
    u"graph",
    u"nodes",
    u"edges",
    u"attention",
    u"transformer",
    u"convolutional",
    u"recurrent",
    u"embedding",
    u"vector",
    u"matrix",
    u"optimization",
    u"gradient",
    u"descent",
    u"stochastic",
    u"convergence",
    u"robust",
    u"adaptive",
    u"scalable",
    u"efficient",
    u"distributed",
    u"privacy",
    u"security",
    u"attack",
    u"defense",
    u"clients",
    u"server",
    u"aggregation",
    u"communication",
    u"rounds",
    u"energy",
    u"wireless",
    u"sensor",
    u"channel",
    u"signal",
    u"frequency",
    u"noise",
    u"estimation",
    u"prediction",
    u"traffic",
    u"control",
    u"robot",
    u"planning",
    u"trajectory",
    u"policy",
    u"reinforcement",
    u"reward",
    u"agent",
    u"environment",
    u"simulation",
    u"experiments",
    u"benchmark",
    u"compared",
    u"improvement",
    u"significant",
    u"average",
    u"standard",
    u"deviation",
    u"probability",
    u"distribution",
    u"sample",
    u"samples",
    u"cluster",
    u"regression",
    u"retrieval",
    u"query",
    u"index",
    u"search",
    u"text",
    u"corpus",
    u"semantic",
    u"syntactic",
    u"Persian",
    u"multilingual",
    u"tokenizer",
};

// The made-up words of the long tail, and where the tail places a few real rare words.
constexpr std::size_t kTailWords = 40'000;
// A real word that replaces the made-up one at this position. The rank counts from 0 over the
// whole vocabulary, known words included, and must be less than its size.
struct RareWord {
    std::size_t rank;
    std::u16string_view word;
};
constexpr std::array<RareWord, 2> kPersianRare = {
    {{12'000, u"کروماتوگرافی"}, {30'000, u"فتوگرامتری"}}};
// Rank 3,000 lies within the range paperPages picks topics from, so an English paper can have
// "federated learning" as a topic word; the ranks from 12,000 on are reached by plain draws alone.
constexpr std::array<RareWord, 3> kEnglishRare = {
    {{3'000, u"federated learning"}, {12'000, u"chromatography"}, {30'000, u"photogrammetry"}}};

// Letters that open a syllable of a made-up Persian word. Each fits in one char16_t, which the
// push_back calls rely on.
constexpr std::array<char16_t, 28> kPersianLetters = {
    u'ب', u'پ', u'ت', u'ث', u'ج', u'چ', u'ح', u'خ', u'د', u'ذ', u'ر', u'ز', u'ژ', u'س',
    u'ش', u'ص', u'ض', u'ط', u'ظ', u'ع', u'غ', u'ف', u'ق', u'ک', u'گ', u'ل', u'م', u'ن'};
constexpr std::array<char16_t, 4> kPersianVowels = {u'ا', u'و', u'ی', u'ه'};
constexpr std::u16string_view kLatinConsonants = u"bcdfghklmnprstvz";
constexpr std::u16string_view kLatinVowels = u"aeiou";

using Random = std::mt19937;

// Gives 0 to n - 1, for n above 0. The remainder is used because the sequence of std::mt19937 is
// fixed by the standard while the results of its distributions are not.
std::size_t pick(Random& random, std::size_t n) {
    return static_cast<std::size_t>(random() % static_cast<std::uint32_t>(n));
}

// Divides a 32-bit draw by 2^32, so the result is at least 0 and stays below 1.
double unit(Random& random) {
    return static_cast<double>(random()) / 4294967296.0;
}

// One language's vocabulary with its Zipf weights (exponent 1, as word frequencies go).
struct Vocabulary {
    std::vector<std::u16string> words;
    // Running sum of the weights, as long as words: entry i is the total for ranks 0 to i. It has
    // to be ascending for the binary search in draw.
    std::vector<double> cumulative;

    // A word of rank `from` or later.
    const std::u16string& draw(Random& random, std::size_t from = 0) const {
        const double below = from == 0 ? 0 : cumulative[from - 1];
        // Scales the draw to the weight that lies from `from` on. As `at` is never less than the
        // sum before `from`, the search can't land on an earlier rank.
        const double at = below + unit(random) * (cumulative.back() - below);
        // Finds the first sum greater than `at`. The sums begin 0.370, 0.641, 0.853, so 0.5 gives
        // rank 1. The min covers rounding that brings `at` up to the total, where the search would
        // return the end.
        const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), at);
        return words[std::min<std::size_t>(it - cumulative.begin(), words.size() - 1)];
    }
};

Vocabulary vocabulary(std::span<const std::u16string_view> known, std::span<const RareWord> rare,
                      bool persian) {
    Vocabulary v;
    for (const auto word : known) {
        v.words.emplace_back(word);
    }
    // The seed is fixed for each language and independent of the caller's, so all papers share one
    // vocabulary and differ only in what they draw from it.
    Random random(persian ? 7 : 11);
    for (std::size_t i = 0; i < kTailWords; ++i) {
        std::u16string word;
        // Two to four syllables: 4 to 8 letters in English, 2 to 8 in Persian, where a third of
        // the syllables have no vowel. Repeats aren't filtered out, so a word may hold several
        // ranks.
        const std::size_t syllables = 2 + pick(random, 3);
        for (std::size_t s = 0; s < syllables; ++s) {
            if (persian) {
                word.push_back(kPersianLetters[pick(random, kPersianLetters.size())]);
                if (pick(random, 3) != 0) {
                    word.push_back(kPersianVowels[pick(random, kPersianVowels.size())]);
                }
            } else {
                word.push_back(kLatinConsonants[pick(random, kLatinConsonants.size())]);
                word.push_back(kLatinVowels[pick(random, kLatinVowels.size())]);
            }
        }
        if (persian && pick(random, 6) == 0) {
            word += u"‌ها"; // a plural after a zero-width non-joiner
        }
        v.words.push_back(std::move(word));
    }
    // Runs after the tail is filled, since it overwrites existing elements; the other words keep
    // their ranks.
    for (const RareWord& r : rare) {
        v.words[r.rank] = std::u16string(r.word);
    }
    double sum = 0;
    for (std::size_t rank = 0; rank < v.words.size(); ++rank) {
        // Rank 0 weighs 1/2.7 and rank 1 weighs 1/3.7. The total is about 9.8, so the first word
        // makes up roughly 4 percent of unrestricted draws.
        sum += 1.0 / (static_cast<double>(rank) + 2.7);
        v.cumulative.push_back(sum);
    }
    return v;
}

const Vocabulary& persianVocabulary() {
    // Built on the first call and then kept unchanged until the program ends, so paperPages can
    // hold pointers into its words.
    static const Vocabulary v = vocabulary(kPersianWords, kPersianRare, true);
    return v;
}

const Vocabulary& englishVocabulary() {
    static const Vocabulary v = vocabulary(kEnglishWords, kEnglishRare, false);
    return v;
}

void appendNumber(std::u16string& out, Random& random, bool persian) {
    std::u16string digits;
    // The value is split in two: 12345 gives 123, and half the time 123.45. Persian digits follow
    // one another in Unicode, so adding the digit's value to the zero is enough.
    const std::size_t value = pick(random, 100'000);
    for (char c : std::to_string(value / 100)) {
        digits.push_back(persian ? static_cast<char16_t>(u'۰' + (c - '0')) : char16_t(c));
    }
    if (pick(random, 2) == 0) {
        digits.push_back(persian ? u'٫' : u'.');
        for (char c : std::to_string(value % 100)) {
            digits.push_back(persian ? static_cast<char16_t>(u'۰' + (c - '0')) : char16_t(c));
        }
    }
    out += digits;
}

// Typed Persian text often carries the Arabic yeh and kaf, which the search folds.
void appendArabicForms(std::u16string& out, std::u16string_view word) {
    for (char16_t c : word) {
        out.push_back(c == u'ی' ? u'ي' : c == u'ک' ? u'ك' : c);
    }
}

} // namespace

std::vector<std::u16string> paperPages(std::size_t index, std::uint32_t seed) {
    constexpr std::size_t kPages = 10;
    constexpr std::size_t kPageLength = 3'000;
    // The multiplication wraps at 32 bits and sets neighbouring seeds far apart. With a plain sum,
    // paper 1 of seed 2 would be the same as paper 2 of seed 1.
    Random random(seed * 2'654'435'761u + static_cast<std::uint32_t>(index));
    const bool persian = pick(random, 5) != 0;
    const Vocabulary& words = persian ? persianVocabulary() : englishVocabulary();
    const Vocabulary& terms = englishVocabulary();
    // The paper's topic: words it uses far more than the language at large does.
    std::vector<const std::u16string*> topic;
    for (std::size_t i = 0; i < 40; ++i) {
        // Ranks 30 to 6,029, which leaves out the commonest words. A word picked twice stays in
        // the list twice and is used about twice as often.
        topic.push_back(&words.words[30 + pick(random, 6'000)]);
    }
    const bool arabicForms = persian && pick(random, 4) == 0;
    std::vector<std::u16string> pages;
    for (std::size_t p = 0; p < kPages; ++p) {
        std::u16string page;
        while (page.size() < kPageLength) {
            const std::size_t sentences = 3 + pick(random, 5);
            // The length is tested only between sentences, so a page overruns the target by the
            // rest of its last sentence rather than being cut.
            for (std::size_t s = 0; s < sentences && page.size() < kPageLength; ++s) {
                const std::size_t length = 8 + pick(random, 17);
                for (std::size_t w = 0; w < length; ++w) {
                    if (w > 0) {
                        page +=
                            w % 7 == 0 && pick(random, 3) == 0 ? (persian ? u"، " : u", ") : u" ";
                    } else if (!page.empty() && page.back() != u'\n') {
                        page += u' ';
                    }
                    // One roll decides the kind of word, and each test relies on the earlier ones
                    // having failed: 3% numbers, 15% topic words, then in Persian papers 7%
                    // English terms and, where arabicForms is set, 5% words in Arabic letters.
                    // What is left, 82% in an English paper, is drawn from the whole vocabulary.
                    const double roll = unit(random);
                    if (roll < 0.03) {
                        appendNumber(page, random, persian);
                    } else if (roll < 0.18) {
                        page += *topic[pick(random, topic.size())];
                    } else if (persian && roll < 0.25) {
                        page += terms.draw(random, kEnglishFunctionWords);
                    } else if (arabicForms && roll < 0.30) {
                        appendArabicForms(page, words.draw(random));
                    } else {
                        page += words.draw(random);
                    }
                }
                page += u'.';
            }
            page += u'\n';
        }
        // Removes the newline that closed the last paragraph, so a page can end up one unit below
        // kPageLength.
        page.pop_back();
        pages.push_back(std::move(page));
    }
    return pages;
}

std::u16string paperText(std::size_t index, std::uint32_t seed) {
    std::u16string text;
    for (const auto& page : paperPages(index, seed)) {
        // Pages are never empty, so this skips the newline before the first page only. A page
        // break then looks just like a paragraph break.
        if (!text.empty()) {
            text += u'\n';
        }
        text += page;
    }
    return text;
}

} // namespace bench
