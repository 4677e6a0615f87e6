import numpy
import pytest

import tq3620

# (values given to configure, the error's message must name these, or None when valid)
CONFIGURE_CASES = [
    pytest.param({"SINA": 40, "GCO": 3, "WAITCOL": 6}, None, id="valid"),
    pytest.param({"SINF": 0, "PCO": 1024, "DACREF": 15, "PWRI": 0}, None, id="valid-range-ends"),
    pytest.param({"COLSTART": 3, "COLEND": 3, "ROWEND": 4}, None, id="valid-scan-range"),
    pytest.param({"SINA": numpy.int64(12)}, None, id="valid-numpy-int"),
    pytest.param({"SINA": 64}, ["SINA", "0..63"], id="above-range"),
    pytest.param({"GCO": -1}, ["GCO", "0..7"], id="below-range"),
    pytest.param({"WAITCOL": 4096}, ["WAITCOL", "0..4095"], id="wait-beyond-12-bits"),
    pytest.param({"PCO": 2**70}, ["PCO", "0..1024"], id="beyond-64-bits"),
    pytest.param({"COLSTART": 0}, ["COLSTART", "1..10"], id="scan-range-zero"),
    pytest.param({"GCO": 3, "SINA": 99}, ["SINA", "0..63"], id="valid-and-invalid-together"),
    pytest.param({"COLSTART": 6, "COLEND": 5}, ["COLSTART", "COLEND"], id="empty-scan-range"),
    pytest.param({"FOO": 1}, ["FOO", "SINA"], id="unknown"),
    pytest.param({"sina": 1}, ["sina", "SINA"], id="unknown-letter-case"),
    pytest.param({"SINA": "40"}, ["SINA", "0..63", "str"], id="string"),
    pytest.param({"SINA": 4.0}, ["SINA", "0..63", "float"], id="float"),
    pytest.param({"SINA": True}, ["SINA", "0..63", "bool"], id="bool"),
    pytest.param({"SINA": None}, ["SINA", "0..63"], id="none"),
]


@pytest.mark.parametrize("values, named", CONFIGURE_CASES)
def test_configure_applies_valid_values_and_refuses_the_rest_changing_nothing(fast_board, values, named):
    before = dict(fast_board.settings)
    if named is None:
        fast_board.configure(**values)
        after = dict(fast_board.settings)
        for name, value in values.items():
            assert after[name] == value
        # Nothing else moved.
        assert {k: v for k, v in after.items() if k not in values} == {k: v for k, v in before.items() if k not in values}
        # The next frame is measured with them.
        assert dict(fast_board.single().settings) == after
    else:
        with pytest.raises(ValueError) as error:
            fast_board.configure(**values)
        for word in named:
            assert word in str(error.value)
        assert dict(fast_board.settings) == before
        assert dict(fast_board.single().settings) == before


def test_settings_read_as_named_fields_and_a_dict():
    defaults = tq3620.Settings()
    assert defaults.SINA == 63 and defaults.GCO == 2 and defaults.WAITCOL == 5
    assert dict(defaults)["PCO"] == 151
    assert tq3620.Settings(GCO=3) == defaults.replace(GCO=3)
    assert tq3620.register_ranges()["SINA"] == (0, 63)
    with pytest.raises(ValueError, match="GCO"):
        defaults.replace(GCO=8)


def test_a_preset_saved_loads_back_whole(fast_board, tmp_path):
    fast_board.configure(SINA=31, GCO=5, WAITCOL=7, WAITROW=3, PWRI=0, updateRate=9, thresh=4)
    wanted = dict(fast_board.settings)
    path = tmp_path / "preset.txt"
    fast_board.save_preset(str(path))
    text = path.read_text()
    assert "SINA=31" in text.replace(" ", "") and "WAITCOL=7" in text.replace(" ", "")
    fast_board.configure(SINA=63, GCO=2, WAITCOL=5, WAITROW=1, PWRI=1, updateRate=2, thresh=0)
    fast_board.load_preset(str(path))
    assert dict(fast_board.settings) == wanted


def test_a_file_that_is_no_preset_changes_nothing(fast_board, tmp_path):
    before = dict(fast_board.settings)
    path = tmp_path / "notes.txt"
    path.write_text("just some notes\n")
    with pytest.raises(ValueError, match="no preset entry"):
        fast_board.load_preset(str(path))
    with pytest.raises(OSError):
        fast_board.load_preset(str(tmp_path / "missing.txt"))
    assert dict(fast_board.settings) == before
