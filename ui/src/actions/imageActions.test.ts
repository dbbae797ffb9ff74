import { beforeEach, describe, expect, it, vi } from 'vitest';
import { type ClipboardImage, backend } from '../backend';
import { getImageActions } from './imageActions';

vi.mock('../backend', () => ({
  backend: {
    hideSpotlight: vi.fn(async () => null),
    saveClipboardImage: vi.fn(async () => 'saved'),
    saveClipboardImageAsPdf: vi.fn(async () => 'saved'),
    copyClipboardImageAsBase64: vi.fn(async () => null),
  },
}));

const image: ClipboardImage = {
  width: 1920,
  height: 1080,
  size_bytes: 1_258_291,
  size_str: '1.2 MB',
  preview_base64: 'data:image/png;base64,iVBORw0KGgo=',
};

const commands = {
  'img-save-native': backend.saveClipboardImage,
  'img-save-pdf': backend.saveClipboardImageAsPdf,
  'img-copy-base64': backend.copyClipboardImageAsBase64,
};

describe('getImageActions', () => {
  beforeEach(() => {
    vi.clearAllMocks();
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });

  it.each([null, undefined])('offers nothing for %s', (none) => {
    expect(getImageActions(none)).toEqual([]);
  });

  it('offers the three actions, with the size on the first', () => {
    const [save, pdf, copy] = getImageActions(image);
    expect([save.id, pdf.id, copy.id]).toEqual(Object.keys(commands));
    expect(save.subtitle).toBe('1920×1080px • 1.2 MB — Open Windows Save Sheet (PNG, JPG, WebP)');
    expect([save.sizeStr, pdf.sizeStr, copy.sizeStr]).toEqual(['1.2 MB', undefined, undefined]);
  });

  it.each(Object.entries(commands))('%s sends the image only once the launcher is hidden', async (id, command) => {
    let hidden: (value: null) => void = () => {};
    vi.mocked(backend.hideSpotlight).mockReturnValueOnce(new Promise((resolve) => (hidden = resolve)));
    const running = getImageActions(image)
      .find((candidate) => candidate.id === id)
      ?.action();
    await Promise.resolve();
    expect(command).not.toHaveBeenCalled();
    hidden(null);
    await running;
    expect(command).toHaveBeenCalledOnce();
  });

  it('saves the whole clipboard image, not its preview; a pasted file is saved from its own data', async () => {
    const [save, pdf, copy] = getImageActions(image);
    await Promise.all([save.action(), pdf.action(), copy.action()]);
    expect(backend.saveClipboardImage).toHaveBeenCalledWith(undefined);
    expect(backend.saveClipboardImageAsPdf).toHaveBeenCalledWith(undefined);
    expect(backend.copyClipboardImageAsBase64).toHaveBeenCalledWith(image.preview_base64);

    vi.clearAllMocks();
    const pasted = { ...image, preview_base64: 'data:image/jpeg;base64,/9j/', source_data_uri: 'data:image/jpeg;base64,/9j/' };
    const [savePasted, pdfPasted] = getImageActions(pasted);
    await Promise.all([savePasted.action(), pdfPasted.action()]);
    expect(backend.saveClipboardImage).toHaveBeenCalledWith(pasted.source_data_uri);
    expect(backend.saveClipboardImageAsPdf).toHaveBeenCalledWith(pasted.source_data_uri);
  });

  it.each(Object.entries(commands))('%s logs a failed command instead of failing', async (id, command) => {
    vi.mocked(command).mockRejectedValueOnce('No image found on system clipboard');
    const item = getImageActions(image).find((candidate) => candidate.id === id);
    await expect(item?.action()).resolves.toBeUndefined();
    expect(console.error).toHaveBeenCalledWith(expect.any(String), 'No image found on system clipboard');
  });

  it('still exports when the launcher would not hide', async () => {
    vi.mocked(backend.hideSpotlight).mockRejectedValueOnce('no window');
    await getImageActions(image)[0].action();
    expect(backend.saveClipboardImage).toHaveBeenCalledOnce();
    expect(console.error).toHaveBeenCalledWith(expect.any(String), 'no window');
  });
});
