// Values and texts a plug-in host hands the parameters. The input is a list
// of 7-byte steps: an operation byte, a parameter index (16 bits, little
// endian, taken modulo the number of parameters) and a float's 32 bits
// (little endian). Operation % 4: 0 HostParameter::setValue, 1 the older
// AudioProcessor::setParameter, 2 getText with at most (operation / 4)
// characters and the legacy parameter text, 3 getValueForText of the next
// (first float byte % 32) bytes of the input as text.

#include "fuzz/FuzzEnvironment.h"
#include "model/InputChecks.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr size_t stepSize = 7;

    /** Hosts hand over well-formed text; other bytes are taken one
        character each, so every input still yields some text. */
    juce::String textFrom (const juce::uint8* bytes, size_t size)
    {
        if (InputChecks::isValidText (bytes, size))
            return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) size);

        juce::String text;
        for (size_t i = 0; i < size; ++i)
            text += juce::String::charToString ((juce::juce_wchar) bytes[i]);
        return text;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::get().getModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    auto& environment = FuzzEnvironment::get();
    auto& model = environment.getModel();
    const auto& parameters = model.getParameters();
    const int numParameters = parameters.size();

    for (size_t at = 0; at + stepSize <= size;)
    {
        const auto operation = data[at];
        const int index = (int) (juce::ByteOrder::littleEndianShort (data + at + 1) % numParameters);
        const auto bits = juce::ByteOrder::littleEndianInt (data + at + 3);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        at += stepSize;

        auto* parameter = parameters[index];

        switch (operation % 4)
        {
            case 0:
                parameter->setValue (value);
                break;

            case 1:
                JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
                model.setParameter (index, value);
                JUCE_END_IGNORE_WARNINGS_GCC_LIKE
                break;

            case 2:
            {
                const int maximumLength = operation / 4;
                SORVANTA_FUZZ_CHECK (parameter->getText (value, maximumLength).length() <= maximumLength,
                                     "a parameter text is longer than the host allowed");
                JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
                model.getParameterText (index);
                JUCE_END_IGNORE_WARNINGS_GCC_LIKE
                break;
            }

            case 3:
            {
                const auto length = juce::jmin ((size_t) (data[at - 4] % 32), size - at);
                const auto read = parameter->getValueForText (textFrom (data + at, length));
                at += length;
                SORVANTA_FUZZ_CHECK (std::isfinite (read) && read >= 0.0f && read <= 1.0f,
                                     "a text was read as a value outside 0..1");
                break;
            }
        }

        SORVANTA_FUZZ_CHECK (std::isfinite (parameter->getValue()), "a parameter holds a value that is no number");
    }

    environment.runPendingMessages();
    return 0;
}
