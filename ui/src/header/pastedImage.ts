// A clipboard image record built from an image file pasted into the search field.
import type { ClipboardImage } from '../backend';

const MEBIBYTE = 1_048_576;

/** "1.43 MB" from a mebibyte up, "2.0 KB" below. */
export function pastedSizeText(bytes: number): string {
  if (bytes >= MEBIBYTE) return `${(bytes / MEBIBYTE).toFixed(2)} MB`;
  return `${(bytes / 1024).toFixed(1)} KB`;
}

export interface PastedFile {
  size: number;
}

export interface ImageReader<F extends PastedFile> {
  readAsDataUrl(file: F): Promise<string>;
  measure(dataUrl: string): Promise<{ width: number; height: number }>;
}

export async function pastedImageRecord<F extends PastedFile>(file: F, reader: ImageReader<F>): Promise<ClipboardImage> {
  const dataUrl = await reader.readAsDataUrl(file);
  const { width, height } = await reader.measure(dataUrl);
  return {
    width,
    height,
    size_bytes: file.size,
    size_str: pastedSizeText(file.size),
    preview_base64: dataUrl,
    source_data_uri: dataUrl,
  };
}

/** Reads files and decodes images with the browser's own machinery. */
export const browserImageReader: ImageReader<File> = {
  readAsDataUrl: (file) =>
    new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(reader.error ?? new Error('The pasted file could not be read'));
      reader.readAsDataURL(file);
    }),
  measure: (dataUrl) =>
    new Promise((resolve, reject) => {
      const image = new Image();
      image.onload = () => resolve({ width: image.naturalWidth, height: image.naturalHeight });
      image.onerror = () => reject(new Error('The pasted file is not an image the page can decode'));
      image.src = dataUrl;
    }),
};
