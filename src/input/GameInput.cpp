/*
 * Turns the keyboard and pads, or a replay in their place, into one ButtonState per ReadInput
 * call. Each enabled reader is updated once and then asked, through the bindings, which inputs are
 * down and which have just gone down; all answers are OR-ed into the same bits, and the observer
 * sees the finished poll. The two pad readers share one device, so replacing it means rebuilding
 * both.
 */
#include "input/GameInput.h"

#include <filesystem>
#include <system_error>

#include "input/InputTrace.h"

namespace {
// A pad without a mapping: its stick's left and right and its first two buttons.
constexpr std::array<int, 4> kRawJoystickKeys = {CJoystickReader::kLeft, CJoystickReader::kRight,
                                                 CJoystickReader::kButton1,
                                                 CJoystickReader::kButton2};
}  // namespace

void CKeyboardReader::Update() {
    if (!m_pTable) return;
    // Flips to the older buffer and overwrites it, which leaves the previous poll in the other one
    // for IsJustPressed. As the background poll is all zeros, a key still held when the focus
    // returns counts as pressed again.
    m_nCurrent ^= 1;
    auto& current = m_buffers[m_nCurrent];
    // In the background the device cannot be read, and every key reads as up.
    if (m_pTable->HasFocus())
        current = m_pTable->GetState();
    else
        current.fill(0);
}

bool CKeyboardReader::IsDown(int key) const {
    // The range is tested first because key indexes the buffer directly.
    return key >= 0 && key < CKeyTable::kKeyCount &&
           (m_buffers[m_nCurrent][key] & CKeyTable::kDown);
}

bool CKeyboardReader::IsJustPressed(int key) const {
    return IsDown(key) && !(m_buffers[m_nCurrent ^ 1][key] & CKeyTable::kDown);
}

CGameInput::CGameInput(const CKeyTable* keys, std::unique_ptr<IJoystickDevice> joystick)
    : m_keyboard(keys),
      m_pJoystickDevice(std::move(joystick)),
      m_joystick(m_pJoystickDevice.get()),
      m_pads(m_pJoystickDevice.get()) {}

CGameInput::~CGameInput() = default;

ButtonState CGameInput::ReadInput() {
    ButtonState s;
    if (m_pReplay) {
        s = m_pReplay->NextPoll();
    } else {
        if (m_bKeyboardOn) {
            m_keyboard.Update();
            for (GameButton b : kGameButtons) {
                for (uint8_t key : m_bindings.GetKeys(b)) {
                    if (m_keyboard.IsDown(key)) s.held |= ButtonBit(b);
                    if (m_keyboard.IsJustPressed(key)) s.pressed |= ButtonBit(b);
                }
            }
        }
        if (m_bJoystickOn) {
            // Pads keep working in the background, but the game must not see them there.
            const bool active = m_keyboard.IsWindowActive();
            // One refresh serves both readers, so they see the same moment.
            if (m_pJoystickDevice) m_pJoystickDevice->Refresh();
            m_joystick.Update(active);
            m_pads.Update(active);
            for (GameButton b : kGameButtons) {
                // The button's enum value is the index, so kRawJoystickKeys must keep the order of
                // GameButton.
                const int key = kRawJoystickKeys[static_cast<size_t>(b)];
                if (m_joystick.IsDown(key)) s.held |= ButtonBit(b);
                if (m_joystick.IsJustPressed(key)) s.pressed |= ButtonBit(b);
                for (uint8_t input : m_bindings.GetPadInputs(b)) {
                    if (m_pads.IsDown(input)) s.held |= ButtonBit(b);
                    if (m_pads.IsJustPressed(input)) s.pressed |= ButtonBit(b);
                }
            }
        }
    }
    // Device bits run from 0x04 to 0x20 and pass unchanged; the mask matters for replayed polls,
    // where 0x104 becomes 0x04.
    s.held &= 0xFF;
    s.pressed &= 0xFF;
    if (m_pObserver) m_pObserver->OnPoll(s);
    return s;
}

void CGameInput::SetJoystickDevice(std::unique_ptr<IJoystickDevice> joystick) {
    // The assignment destroys the old device, which the readers were built on, so both are
    // replaced before the next poll.
    m_pJoystickDevice = std::move(joystick);
    m_joystick = CJoystickReader(m_pJoystickDevice.get());
    m_pads = CPadReader(m_pJoystickDevice.get());
    // The exchange empties the kept folder as it hands it over, so it is loaded only once.
    if (m_pJoystickDevice && !m_strPadMappingsFolder.empty())
        LoadPadMappings(std::exchange(m_strPadMappingsFolder, std::string()));
}

int CGameInput::LoadPadMappings(const std::string& configFolder) {
    if (configFolder.empty()) return 0;
    if (!m_pJoystickDevice) {
        // A later call without a device replaces the folder kept here.
        m_strPadMappingsFolder = configFolder;
        return 0;
    }
    const std::filesystem::path path = std::filesystem::path(configFolder) / "gamecontrollerdb.txt";
    std::error_code error;
    // With an error code the test does not throw; a path that cannot be examined counts as no
    // file.
    if (!std::filesystem::exists(path, error)) return 0;
    const int added = m_pJoystickDevice->AddPadMappings(path.string());
    if (added < 0)
        InputTrace("pad: cannot read the mappings of " + path.string());
    else
        InputTrace("pad: " + std::to_string(added) + " mappings from " + path.string());
    return added;
}

uint32_t CGameInput::PeekPadInputs() {
    if (m_pJoystickDevice) m_pJoystickDevice->Refresh();
    return m_pads.Peek();
}
