#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZNDX/Core/PElement.h"
#include "ZNDX/Core/PObject.h"
#include "ZNDX/Core/PPrintf.h"
#include "ZNDX/Core/ZNDXInit.h"

using namespace ZNDX;

namespace {

// A (root) with children B and E, D a child of B; registered D, E, B, A so
// that the registry lists A, B, E, D. B and D are listable.
unsigned s_testFirstId = 0;
unsigned s_testSecondId = 0;
const PAttribute kTestAttributes[] = {{"testFirst", &s_testFirstId, PAttribute::PATTRIBUTE_INT},
                                      {"testSecond", &s_testSecondId, PAttribute::PATTRIBUTE_VEC3}};
extern PElement s_testA;
extern PElement s_testB;
PElement s_testD("TESTELEMENTD", nullptr, &s_testB, nullptr, 0, PElement::FLAG_LISTABLE);
PElement s_testE("TESTELEMENTE", nullptr, &s_testA, kTestAttributes, 2, 0);
PElement s_testB("TESTELEMENTB", nullptr, &s_testA, nullptr, 0, PElement::FLAG_LISTABLE);
PElement s_testA("TESTELEMENTA", nullptr, nullptr, nullptr, 0, 0);

std::vector<std::uint32_t> primesByTrialDivision(unsigned count) {
    std::vector<std::uint32_t> primes;
    for (std::uint32_t n = 2; primes.size() < count; ++n) {
        bool prime = true;
        for (std::uint32_t p : primes) {
            if (p * p > n) break;
            if (n % p == 0) prime = false;
        }
        if (prime) primes.push_back(n);
    }
    return primes;
}

class Capture : public PPrintfCallback {
public:
    void printPrintf(const char* text) override { printed += text; }
    std::string printed;
};

}  // namespace

TEST(PElement, NameHashesAndTokens) {
    EXPECT_EQ(PHashBucket("") & 0xff, 181u);
    EXPECT_EQ(PHashBucket("") & 0x1ff, 437u);
    EXPECT_EQ(PHashFull(""), 3677u);
    EXPECT_EQ(PHashFull("a"), 3677u * 33u + ('a' & 0x1f));

    EXPECT_EQ(PElement::tokeniseElement("TESTELEMENTB"), &s_testB);
    EXPECT_EQ(PElement::tokeniseElement("XXX"), &PObject::s_element);
    EXPECT_EQ(PElement::tokeniseElement("/TESTELEMENTB"), &PElement::s_terminator);
    EXPECT_EQ(PElement::tokeniseElement("/"), &PElement::s_terminator);
    EXPECT_EQ(PElement::tokeniseElement("NOSUCHELEMENT"), nullptr);
    EXPECT_EQ(PElement::tokeniseElement(nullptr), nullptr);

    const int count = PElement::s_elementCount;
    EXPECT_EQ(PElement::registerElement(s_testB), PRESULT_OK);
    EXPECT_EQ(PElement::s_elementCount, count);
    {
        // A second descriptor of a taken name joins the list, not the table.
        PElement twin("TESTELEMENTB", nullptr, nullptr, nullptr, 0, 0);
        EXPECT_EQ(PElement::s_elementCount, count + 1);
        EXPECT_EQ(PElement::tokeniseElement("TESTELEMENTB"), &s_testB);
    }
    EXPECT_EQ(PElement::s_elementCount, count);
    EXPECT_EQ(PElement::tokeniseElement("TESTELEMENTB"), &s_testB);
}

TEST(PElement, AttributeIdsAreDenseAndLookedUpAfterStartUp) {
    EXPECT_EQ(s_testSecondId, s_testFirstId + 1);
    EXPECT_GE(s_testFirstId, 1u);
    ASSERT_EQ(ZNDXInit(), PRESULT_OK);
    EXPECT_EQ(ZNDXInit(), PRESULT_OK);  // already started
    ASSERT_NE(PElement::getAttributeByID(int(s_testSecondId)), nullptr);
    EXPECT_STREQ(PElement::getAttributeByID(int(s_testSecondId))->name, "testSecond");
    EXPECT_EQ(PElement::getAttributeByID(int(PObject::s_objectIDAttributeIndex))->type, PAttribute::PATTRIBUTE_STRING);
    EXPECT_EQ(PElement::getAttributeByID(int(PElement::m_attributeTableSize) + 1), nullptr);
    EXPECT_EQ(PElement::getAttributeByID(0), nullptr);
    EXPECT_EQ(PElement::m_attributeTableSize, PElement::s_curAttribID - 1);
}

TEST(PElement, PrimesMatchTrialDivision) {
    PPrimeGenerator generator;
    ASSERT_EQ(generator.calcPrimes(5), PRESULT_OK);
    const std::uint32_t first[] = {2, 3, 5, 7, 11};
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(generator.getPrime(i), first[i]);
    // Several sieve windows of 4000.
    const auto expected = primesByTrialDivision(3000);
    ASSERT_EQ(generator.calcPrimes(3000), PRESULT_OK);
    for (unsigned i = 0; i < 3000; ++i) ASSERT_EQ(generator.getPrime(i), expected[i]) << i;
    EXPECT_EQ(generator.calcPrimes(0), PRESULT_OK);
    EXPECT_EQ(generator.getCount(), 0u);
}

TEST(PElement, TypeProductsTestAncestry) {
    ASSERT_EQ(PElement::assignPrimes(), PRESULT_OK);
    // General types get the smaller primes; one height in registry order.
    EXPECT_LT(s_testA.getPrime(), s_testB.getPrime());
    EXPECT_LT(s_testB.getPrime(), s_testE.getPrime());
    EXPECT_LT(s_testE.getPrime(), s_testD.getPrime());
    EXPECT_EQ(s_testD.getTypeProduct(),
              std::int64_t(s_testD.getPrime()) * s_testB.getPrime() * s_testA.getPrime());
    struct Case {
        const PElement* type;
        const PElement* of;
        bool expected;
    } cases[] = {
        {&s_testD, &s_testA, true},  {&s_testD, &s_testB, true},  {&s_testD, &s_testD, true},
        {&s_testD, &s_testE, false}, {&s_testE, &s_testB, false}, {&s_testA, &s_testD, false},
        {&s_testB, &PObject::s_element, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.type->isA(*c.of), c.expected) << c.type->getName() << " " << c.of->getName();
    // Every registered pair agrees with the parent walk.
    for (const PElement* x = PElement::s_first; x; x = x->getNext())
        for (const PElement* y = PElement::s_first; y; y = y->getNext()) {
            bool walk = false;
            for (const PElement* e = x; e; e = e->getParent()) walk |= e == y;
            ASSERT_EQ(x->isA(*y), walk) << (x->getName() ? x->getName() : "-") << " / "
                                        << (y->getName() ? y->getName() : "-");
        }
}

TEST(PElement, ListablesFollowTheirNearestListedAncestor) {
    ASSERT_EQ(PElement::sortDatabaseListables(), PRESULT_OK);
    const int count = PElement::m_databaseListableElementCount;
    ASSERT_GE(count, 2);
    EXPECT_EQ(s_testD.getListableIndex(), s_testB.getListableIndex() + 1);
    EXPECT_EQ(s_testA.getListableIndex(), -1);
    for (int i = 0; i < count; ++i) {
        const PElement* element = PElement::m_databaseListableElements[i].element;
        EXPECT_EQ(element->getListableIndex(), i);
        const PElement* listedAncestor = nullptr;
        for (const PElement* a = element->getParent(); a && !listedAncestor; a = a->getParent())
            if (a->getFlags() & PElement::FLAG_LISTABLE) listedAncestor = a;
        const int depth = PElement::m_databaseListableElements[i].depth;
        if (!listedAncestor) {
            EXPECT_EQ(depth, 0) << element->getName();
            continue;
        }
        // The ancestor comes first, one level up, with only its subtree between.
        const int at = listedAncestor->getListableIndex();
        ASSERT_LT(at, i);
        EXPECT_EQ(depth, PElement::m_databaseListableElements[at].depth + 1);
        for (int j = at + 1; j < i; ++j)
            EXPECT_TRUE(PElement::m_databaseListableElements[j].element->isA(*listedAncestor));
    }
}

TEST(PPrintf, GoesToTheCallbackCutAt16383) {
    Capture capture;
    PPrintfCallback& previous = ZNDXGetPrintfCallback();
    ZNDXSetPrintfCallback(capture);
    ZNDX_PRINTF("%s %d", "id", 7);
    EXPECT_EQ(capture.printed, "id 7");
    capture.printed.clear();
    const std::string longText(20000, 'x');
    ZNDX_PRINTF("%s", longText.c_str());
    EXPECT_EQ(capture.printed.size(), 16383u);
    capture.printed.clear();
    EXPECT_TRUE(ZNDXAssertFailed("bad %s", "state"));
    EXPECT_EQ(capture.printed, "bad state\n");
    ZNDXSetPrintfCallback(previous);
}
